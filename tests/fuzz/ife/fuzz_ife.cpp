// libFuzzer harness of the interface file reader. A file the reader refuses
// ends in parse_failed, which here unwinds back to the harness; a file it
// accepts must give layers the renderer can draw.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ife/ife_parse.h"

namespace {
struct Refused {};
}  // namespace

[[noreturn]] void ife_main::parse_failed(ParseFault, const std::string&) { throw Refused{}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const ife_main::ParsedInterface parsed =
        ife_main::parse_interface(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ife");
    if (parsed.keys < 0) std::abort();
    for (const ife_main::ParsedLayer& layer : parsed.layers) {
      if (layer.keys.empty()) std::abort();
      if (layer.texture_name.size() > ife_main::IFE_MAX_LINE) std::abort();
      for (std::size_t k = 1; k < layer.keys.size(); ++k) {
        if (layer.keys[k].TIME < layer.keys[k - 1].TIME) std::abort();
      }
    }
  } catch (const Refused&) {
  }
  return 0;
}
