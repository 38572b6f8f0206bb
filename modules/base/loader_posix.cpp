// The Base module's loader on dlopen: libraries are opened RTLD_NOW |
// RTLD_LOCAL, so that one with unresolved symbols fails at load time and
// none leaks its symbols into the others.
#include <dlfcn.h>

#include "loader.h"

namespace base_loader::platform {
namespace {

using GetProcAddressFn = void* (*)(const unsigned char*);

}  // namespace

void* load(const std::string& file) { return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* symbol(void* handle, const char* name) { return dlsym(handle, name); }

// Extension entry points need not be exported symbols: glXGetProcAddressARB
// of the same library, or of the process, hands them out.
void* gl_extension_proc(void* handle, const char* name) {
  void* lookup = dlsym(handle, "glXGetProcAddressARB");
  if (lookup == nullptr) lookup = dlsym(RTLD_DEFAULT, "glXGetProcAddressARB");
  if (lookup == nullptr) return nullptr;
  auto fn = reinterpret_cast<GetProcAddressFn>(lookup);
  return fn(reinterpret_cast<const unsigned char*>(name));
}

int32_t unload(void* handle) { return dlclose(handle); }

}  // namespace base_loader::platform
