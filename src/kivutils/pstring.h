// pstring — the system's length-prefixed strings.
//
// A string of at most N characters is held exactly as the data files store it:
// one length byte, then N character bytes of which the first `length` count.
// Names in scene, sync and motion-capture files are such images (N = 255 gives
// the 256-byte image, the motion-capture control name uses N = 30), so records
// can copy them to and from files byte for byte. Bytes past the length are
// kept as they are: saving a loaded record reproduces its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivutils {

template <std::size_t N>
struct PStr {
  static_assert(N >= 1 && N <= 255, "the length must fit in the length byte");
  static constexpr std::size_t CAPACITY = N;

  uint8_t image[N + 1];  // image[0] is the length

  // The characters. A length byte above N (only possible in a damaged image)
  // is read as N, so a view never leaves the image.
  std::size_t length() const { return image[0] > N ? N : image[0]; }
  bool empty() const { return length() == 0; }
  std::string_view view() const {
    return std::string_view(reinterpret_cast<const char*>(image + 1), length());
  }
  std::string str() const { return std::string(view()); }

  // Stores TEXT cut to N characters; the bytes past it are left untouched.
  void set(std::string_view text) {
    const std::size_t n = text.size() > N ? N : text.size();
    image[0] = static_cast<uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) image[i + 1] = static_cast<uint8_t>(text[i]);
  }

  bool operator==(std::string_view text) const { return view() == text; }
};

// The 255-character string; its image is the 256 bytes the files hold.
using PString = PStr<255>;
static_assert(sizeof(PString) == 256);

// A zero-filled string holding TEXT (cut to 255 characters).
PString make_pstring(std::string_view text);

}  // namespace kivutils
