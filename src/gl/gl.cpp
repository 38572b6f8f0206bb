#include "gl/gl.h"

#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

#ifdef _WIN32
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <GL/glx.h>
#endif

#ifdef NIGHTJAR_HOST_FFGL
#include "ffgl.h"
#endif

namespace gl {

#define NIGHTJAR_GL_DEFINE(name, VARIABLE, used) decltype(&::name) VARIABLE = nullptr;
NIGHTJAR_GL_ENTRY_POINTS(NIGHTJAR_GL_DEFINE)
NIGHTJAR_GL_PLATFORM_ENTRY_POINTS(NIGHTJAR_GL_DEFINE)
#undef NIGHTJAR_GL_DEFINE

void* GLLIB = nullptr;

namespace {

#ifdef NIGHTJAR_HOST_FFGL
void* backend_proc(const char* name) { return kivutils::DLGETPROC(GLLIB, name); }
#endif

template <class Proc>
void bind(Proc& proc, void* library, const char* name) {
  proc = reinterpret_cast<Proc>(gl_proc(library, name));
}

}  // namespace

void* gl_proc(void* library, const char* name) {
#ifdef NIGHTJAR_HOST_FFGL
  return ffgl_proc_address(name);
#else
  return kivutils::DLGETPROC(library, name);
#endif
}

bool INITGLFROMLIBRARY(const char* name) {
  void* library = GLLIB;
  if (name) {
    library = kivutils::DLOPEN(name);
    if (!library) return false;
    GLLIB = library;
    logger::LOG(std::string("[gl] load lib: ") + name + " -- ok.");
  } else {
    logger::LOG("[gl] loading from external library ...");
  }
#define NIGHTJAR_GL_BIND(name, VARIABLE, used) bind(VARIABLE, library, #name);
  NIGHTJAR_GL_ENTRY_POINTS(NIGHTJAR_GL_BIND)
  NIGHTJAR_GL_PLATFORM_ENTRY_POINTS(NIGHTJAR_GL_BIND)
#undef NIGHTJAR_GL_BIND
  return true;
}

std::vector<std::string> missing_used_entry_points() {
  std::vector<std::string> missing;
#define NIGHTJAR_GL_CHECK(name, VARIABLE, used) \
  if (used && !VARIABLE) missing.push_back(#name);
  NIGHTJAR_GL_ENTRY_POINTS(NIGHTJAR_GL_CHECK)
#undef NIGHTJAR_GL_CHECK
  return missing;
}

std::string join_names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

int entry_point_count() {
  int count = 0;
#define NIGHTJAR_GL_COUNT(name, VARIABLE, used) ++count;
  NIGHTJAR_GL_ENTRY_POINTS(NIGHTJAR_GL_COUNT)
  NIGHTJAR_GL_PLATFORM_ENTRY_POINTS(NIGHTJAR_GL_COUNT)
#undef NIGHTJAR_GL_COUNT
  return count;
}

void check_used_entry_points() {
  // A missing entry point would otherwise crash at its first call.
  const std::vector<std::string> missing = missing_used_entry_points();
  if (!missing.empty()) {
    kivutils::MSGBOX("Sorry, your OpenGL library lacks functions this program needs: " +
                     join_names(missing) + ". Please check your OpenGL driver.");
  }
}

void SYSGLINIT() {
  GLLIB = kivutils::WMGETGLHANDLER();
#ifdef NIGHTJAR_HOST_FFGL
  ffgl_bind_backend(backend_proc);
#endif
  INITGLFROMLIBRARY(nullptr);
  check_used_entry_points();
}

void startup() { kivutils::REGISTERINITPROC("GL unit ...", kivutils::SYS_GL, SYSGLINIT); }

}  // namespace gl
