#include "gl/glu.h"

#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

namespace glu {

#define NIGHTJAR_GLU_DEFINE(name, VARIABLE, used) decltype(&::name) VARIABLE = nullptr;
NIGHTJAR_GLU_ENTRY_POINTS(NIGHTJAR_GLU_DEFINE)
#undef NIGHTJAR_GLU_DEFINE

void* GLULIB = nullptr;

namespace {

#ifdef _WIN32
constexpr const char* GLU_FILE_NAMES[] = {"glu32.dll"};
#else
constexpr const char* GLU_FILE_NAMES[] = {"libGLU.so", "libGLU.so.1", "libGLU.so.1.2",
                                          "libGLU.so.1.3"};
#endif

template <class Proc>
void bind(Proc& proc, const char* name) {
  proc = reinterpret_cast<Proc>(gl::gl_proc(GLULIB, name));
}

}  // namespace

bool INITGLUFROMLIBRARY(const char* name) {
  GLULIB = kivutils::DLOPEN(name);
  if (!GLULIB) return false;
  logger::LOG(std::string("[glu] libname: ") + name + " -- ok.");
#define NIGHTJAR_GLU_BIND(name, VARIABLE, used) bind(VARIABLE, #name);
  NIGHTJAR_GLU_ENTRY_POINTS(NIGHTJAR_GLU_BIND)
#undef NIGHTJAR_GLU_BIND
  return true;
}

std::vector<std::string> missing_used_entry_points() {
  std::vector<std::string> missing;
#define NIGHTJAR_GLU_CHECK(name, VARIABLE, used) \
  if (used && !VARIABLE) missing.push_back(#name);
  NIGHTJAR_GLU_ENTRY_POINTS(NIGHTJAR_GLU_CHECK)
#undef NIGHTJAR_GLU_CHECK
  return missing;
}

void SYSGLUINIT() {
  bool found = false;
  for (const char* name : GLU_FILE_NAMES) {
    if ((found = INITGLUFROMLIBRARY(name))) break;
  }
#ifndef _WIN32
  if (!found) {
    kivutils::MSGBOX(
        "Sorry, OpenGL Utils lib not loaded. Please check your XFree configuraion.");
  }
#endif
  if (!found) return;
  const std::vector<std::string> missing = missing_used_entry_points();
  if (!missing.empty()) {
    kivutils::MSGBOX("Sorry, your OpenGL Utils lib lacks functions this program needs: " +
                     gl::join_names(missing) + ".");
  }
}

void SYSGLUDONE() {
  if (!GLULIB) return;
  kivutils::DLCLOSE(GLULIB);
  GLULIB = nullptr;
}

void startup() {
  kivutils::REGISTERINITPROC("GLU unit ...", kivutils::SYS_GLU, SYSGLUINIT);
  kivutils::REGISTEREXITPROC("Uninit GLU unit ...", kivutils::SYS_GLU, SYSGLUDONE);
}

}  // namespace glu
