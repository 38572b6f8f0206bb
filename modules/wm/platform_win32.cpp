#include <windows.h>

#include "platform.h"

namespace wm_platform {

const char* gl_library_name() { return "opengl32.dll"; }

void* open_gl_library(std::string& error) {
  HMODULE library = LoadLibraryA(gl_library_name());
  if (library == nullptr) error = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

void close_gl_library(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

bool has_display() { return true; }

const char* display_video_driver() { return nullptr; }

}  // namespace wm_platform
