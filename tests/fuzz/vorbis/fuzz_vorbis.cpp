// libFuzzer target: malformed Ogg data into the Vorbis module's entry points
// (v_open, v_size, v_close), compiled in with the sanitizers.
//
// Most random changes break an Ogg page's checksum, and the container then
// drops the page before the decoder sees it. Half of the mutations therefore
// get their page checksums recomputed, so that damaged packets reach the
// Vorbis decoder too.
//
// libvorbisfile 1.3.7 loses memory on some of the paths where
// ov_open_callbacks refuses a damaged file (its serial-number list, the
// stream headers it had read): the same inputs leak when libvorbisfile is
// called directly. Leaks allocated inside libvorbisfile, libvorbis and libogg
// are therefore suppressed (the default fast unwinder stops in those
// libraries, so all three are named). That the module itself gives back
// everything it and the libraries hold is checked once at start instead:
// opening a valid file, a truncated one and a non-Ogg one many times must
// not raise the heap.
#include <ogg/ogg.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ogg_writer.h"
#include "vorbis_module.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// The input lives in an in-memory file that the module opens by name.
const std::string& input_path() {
  static const std::string path = [] {
    int fd = memfd_create("fuzz_vorbis", 0);
    if (fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void store_input(const uint8_t* data, size_t size) {
  int fd = std::atoi(input_path().c_str() + std::strlen("/proc/self/fd/"));
  if (ftruncate(fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

// Recomputes the checksum of every whole page found in DATA.
void fix_page_checksums(uint8_t* data, size_t size) {
  for (size_t at = 0; at + 27 <= size; ++at) {
    if (std::memcmp(data + at, "OggS", 4) != 0) continue;
    size_t segments = data[at + 26];
    size_t header = 27 + segments;
    if (at + header > size) return;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += data[at + 27 + i];
    if (at + header + body > size) return;
    ogg_page page;
    page.header = data + at;
    page.header_len = static_cast<long>(header);
    page.body = data + at + header;
    page.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&page);
    at += header + body - 1;
  }
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\nleak:libogg.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  nj::test::ToneTrack track;
  track.frames = 3000;
  track.frequencies = {440, 660};
  const std::string valid = nj::test::encode_tones(track);
  struct Probe {
    std::string data;
    int32_t size;
  };
  const Probe probes[] = {{valid, 3000 * 4},
                          {valid.substr(0, valid.size() / 2), 0},
                          {std::string(3000, 'x'), 0}};
  auto round = [&probes] {
    for (const Probe& probe : probes) {
      store_input(reinterpret_cast<const uint8_t*>(probe.data.data()), probe.data.size());
      v_close(v_open(input_path().c_str()));
      if (v_size(input_path().c_str()) != probe.size) std::abort();
    }
  };
  round();
  size_t before = __sanitizer_get_current_allocated_bytes();
  for (int i = 0; i < 50; ++i) round();
  if (__sanitizer_get_current_allocated_bytes() > before + 4096) {
    std::fprintf(stderr, "fuzz_vorbis: the module keeps memory after v_close\n");
    std::abort();
  }
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 2 == 0) fix_page_checksums(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  store_input(data, size);
  const char* name = input_path().c_str();

  vorbis_module::POGGFILE ogg = v_open(name);
  if (ogg != nullptr) {
    // The record must describe exactly what it holds.
    if (ogg->SIZE < 0 || ogg->SIZE % 4 != 0 || ogg->BUFFER == nullptr || ogg->RATE <= 0 ||
        ogg->CHANNELS < 1) {
      std::abort();
    }
    if (ogg->SIZE > 0) {
      volatile uint8_t first = ogg->BUFFER[0];
      volatile uint8_t last = ogg->BUFFER[ogg->SIZE - 1];
      (void)first;
      (void)last;
    }
  }
  v_close(ogg);
  int32_t length = v_size(name);
  if (length < 0 || length % 4 != 0) std::abort();
  return 0;
}
