// The Base module's loader on LoadLibrary. A file given with its folder is
// opened with LOAD_WITH_ALTERED_SEARCH_PATH, so that the libraries it needs
// in turn (SDL2.dll of WM.dll, the Ogg and Vorbis DLLs of Vorbis.dll) are
// found beside it rather than only beside the program; a bare name
// ("glu32.dll") takes the usual search order.
#include <windows.h>

#include "loader.h"
#include "../utf8_path.h"

namespace base_loader::platform {
namespace {

using WglGetProcAddressFn = PROC(WINAPI*)(LPCSTR);

bool has_folder(const std::string& file) { return file.find_first_of("\\/") != std::string::npos; }

}  // namespace

void* load(const std::string& file) {
  // No "cannot find the DLL" dialog: a missing library is the caller's report.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The folder is UTF-8 text (module_folder.h).
  const std::wstring path = nj_path::native(file).wstring();
  HMODULE module = has_folder(file) ? LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                    : LoadLibraryW(path.c_str());
  SetErrorMode(old_mode);
  return reinterpret_cast<void*>(module);
}

void* symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

// opengl32.dll exports GL 1.1 only; everything newer comes from
// wglGetProcAddress, which answers only while a context is current.
void* gl_extension_proc(void* handle, const char* name) {
  auto lookup = reinterpret_cast<WglGetProcAddressFn>(symbol(handle, "wglGetProcAddress"));
  if (lookup == nullptr) return nullptr;
  void* proc = reinterpret_cast<void*>(lookup(name));
  // Some drivers answer 1, 2, 3 or -1 instead of NULL.
  const auto value = reinterpret_cast<intptr_t>(proc);
  return value >= -1 && value <= 3 ? nullptr : proc;
}

int32_t unload(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : 1; }

}  // namespace base_loader::platform
