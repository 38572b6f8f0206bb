// A Vorbis module whose every file decodes to NJ_FAKE_VORBIS_SIZE bytes of
// silence (default 882) at 44100 Hz. Built once more without v_size, for the
// test of the binding's entry-point check.
#include <cstdint>
#include <cstdlib>

namespace {
struct FakeOggFile {
  void* F;
  void* VF;
  uint8_t* BUFFER;
  int32_t SIZE;
  int32_t CHANNELS;
  int32_t RATE;
};

int32_t fake_size() {
  const char* size = std::getenv("NJ_FAKE_VORBIS_SIZE");
  return size != nullptr ? static_cast<int32_t>(std::atol(size)) : 882;
}
}  // namespace

#define FAKE_VORBIS_API extern "C" __attribute__((visibility("default")))

FAKE_VORBIS_API FakeOggFile* v_open(const char*) {
  auto* ogg = static_cast<FakeOggFile*>(std::calloc(1, sizeof(FakeOggFile)));
  ogg->SIZE = fake_size();
  ogg->BUFFER = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(ogg->SIZE) + 1, 1));
  ogg->CHANNELS = 2;
  ogg->RATE = 44100;
  return ogg;
}

FAKE_VORBIS_API void v_close(FakeOggFile* ogg) {
  if (ogg == nullptr) return;
  std::free(ogg->BUFFER);
  std::free(ogg);
}

#ifndef NJ_FAKE_VORBIS_WITHOUT_SIZE
FAKE_VORBIS_API int32_t v_size(const char*) { return fake_size(); }
#endif
