// fuzz_mocap: any bytes as a motion-capture file. A take that loads has every
// position of every control in memory, and saves back to the same bytes up
// to the end of its last control.
#include <cstdio>
#include <cstring>

#include "fuzz_harness.h"
#include "mocap/mocap_io.h"

using namespace mocap_io;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("take.mcd", data, size);
  MOCAP_SCENE take{};
  fuzz::survives([&] {
    MOCAP_LOAD(take, path);
    float sum = 0;
    for (int32_t c = 0; c < take.NUMOFCONTROLS; ++c) {
      sum += static_cast<float>(take.CONTROL[c].NAME.view().size());
      if (take.NUMOFKEYS > 0) sum += take.CONTROL[c].POSITION[take.NUMOFKEYS - 1].Z;
    }
    volatile float sink = sum;
    (void)sink;
    const std::string again = fuzz::write_input("again.mcd", nullptr, 0);
    MOCAP_SAVE(take, again);
    std::FILE* f = std::fopen(again.c_str(), "rb");
    std::string saved;
    for (int ch; (ch = std::fgetc(f)) != EOF;) saved.push_back(static_cast<char>(ch));
    std::fclose(f);
    if (saved.size() > size || std::memcmp(saved.data(), data, saved.size()) != 0) __builtin_trap();
  });
  MOCAP_FREE(take);
  return 0;
}
