#include <dlfcn.h>

#include <cstdlib>

#include "platform.h"

namespace wm_platform {

const char* gl_library_name() { return "libGL.so.1"; }

void* open_gl_library(std::string& error) {
  // Global, like a library linked at start: GLU and SDL's own GL loading
  // then find the very same GL entry points.
  void* library = dlopen(gl_library_name(), RTLD_NOW | RTLD_GLOBAL);
  if (library == nullptr) error = dlerror();
  return library;
}

void close_gl_library(void* library) { dlclose(library); }

namespace {

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool has_display() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

const char* display_video_driver() {
  if (named("DISPLAY")) return "x11";
  return named("WAYLAND_DISPLAY") ? "wayland" : nullptr;
}

}  // namespace wm_platform
