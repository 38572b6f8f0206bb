#include <windows.h>

#include "module_folder.h"
#include "utf8_path.h"

namespace nj_module {
namespace {

// Internal linkage: its address is always inside the DLL this file was
// linked into.
void anchor() {}

}  // namespace

std::string own_folder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&anchor), &module)) {
    return "";
  }
  // In UTF-16, as UTF-8: any folder name, whatever the code page.
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  // A name that filled the buffer was cut short (XP does not even end it
  // with a NUL): a folder taken from it would be some other folder.
  if (length == 0 || length >= MAX_PATH) return "";
  const std::string full = nj_path::utf8(std::filesystem::path(std::wstring(path, length)));
  const auto slash = full.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  // A drive's root gives "C:", which the callers' separator completes; a
  // bare leading separator is kept, so that "" still means "unknown".
  return slash == 0 ? full.substr(0, 1) : full.substr(0, slash);
}

}  // namespace nj_module
