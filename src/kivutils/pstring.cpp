#include "kivutils/pstring.h"

#include <cstring>

namespace kivutils {

PString make_pstring(std::string_view text) {
  PString result;
  std::memset(result.image, 0, sizeof result.image);
  result.set(text);
  return result;
}

}  // namespace kivutils
