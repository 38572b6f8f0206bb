#include <dlfcn.h>

#include "module_folder.h"

namespace nj_module {
namespace {

// Internal linkage: its address is always inside the module this file was
// linked into, whatever the other modules loaded with global symbols hold.
void anchor() {}

}  // namespace

std::string own_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string path = info.dli_fname;
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace nj_module
