#include "kivutils/kivutils.h"

#include "kivutils/logger.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

#include "utf8_path.h"
#else
#include <unistd.h>
#endif

namespace kivutils {

namespace {

// Directory part, with its trailing separator, of the executable's full
// path; in UTF-8 (utf8_path.h), found and entered in UTF-16 on Windows, so
// that any folder name works whatever the code page.
std::string executable_dir() {
#ifdef _WIN32
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string full = nj_path::utf8(std::filesystem::path(std::wstring(path, length < MAX_PATH ? length : 0)));
  const std::size_t slash = full.find_last_of("\\/");
#else
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string full = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : param_str(0);
  const std::size_t slash = full.find_last_of('/');
#endif
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

bool change_dir(const std::string& dir) {
#ifdef _WIN32
  return SetCurrentDirectoryW(nj_path::native(dir).c_str()) != 0;
#else
  return chdir(dir.c_str()) == 0;
#endif
}

}  // namespace

void startup() {
  install_error_handler();
  BASEDIR = executable_dir();
  if (!BASEDIR.empty() && !change_dir(BASEDIR)) run_error(RTE_PATH_NOT_FOUND);
  BASEINIT();
  REGISTERINITPROC("CPU detection ...", SYS_CPU, SYSCPUDETECT);
  REGISTERINITPROC("Texture loader ...", SYS_TL, SYSTLINIT);
  REGISTEREXITPROC("Uninit texture loader ...", SYS_TL, SYSTLDONE);
  REGISTERINITPROC("Z lib ...", SYS_Z, SYSZLINIT);
  REGISTEREXITPROC("Uninit z lib ...", SYS_Z, SYSZLDONE);
  REGISTERINITPROC("Window manager ...", SYS_WM, SYSWMINIT);
  REGISTEREXITPROC("Uninit window manager ...", SYS_WM, SYSWMDONE);
  REGISTERINITPROC("Timer ...", SYS_TIMER, SYSTIMERINIT);
  REGISTEREXITPROC("Base ...", SYS_BASE, SYSUNLOADBASE);
}

}  // namespace kivutils
