#include "kivsoundsystem/vorbis.h"

#include <string>

#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

namespace vorbis {

void* VLIB = nullptr;
#define NIGHTJAR_VORBIS_DEFINE(result, name, params, VARIABLE) result(*VARIABLE) params = nullptr;
NIGHTJAR_VORBIS_ENTRY_POINTS(NIGHTJAR_VORBIS_DEFINE)
#undef NIGHTJAR_VORBIS_DEFINE

POGGFILE OGGLOAD(std::string_view NAME) {
  if (V_OPEN == nullptr) return nullptr;
  std::string name(NAME);
  return V_OPEN(name.c_str());
}

void OGGFREE(POGGFILE OGG) {
  if (OGG == nullptr || V_CLOSE == nullptr) return;
  V_CLOSE(OGG);
}

int32_t OGGSIZE(std::string_view NAME) {
  if (V_SIZE == nullptr) return 0;
  std::string name(NAME);
  return V_SIZE(name.c_str());
}

void SYSVORBISINIT() {
  VLIB = kivutils::DLOPEN("Vorbis");
  if (VLIB == nullptr) {
    kivutils::MSGBOX("Ogg Vorbis decoder not found. Please reinstall this software.");
  }
  logger::LOG("[vorbis] lib loaded.");
#define NIGHTJAR_VORBIS_BIND(result, name, params, VARIABLE) kivutils::bind_entry_point(VLIB, VARIABLE, #name);
  NIGHTJAR_VORBIS_ENTRY_POINTS(NIGHTJAR_VORBIS_BIND)
#undef NIGHTJAR_VORBIS_BIND
  // A module without one of them would crash the player at its first call.
  std::string missing;
#define NIGHTJAR_VORBIS_MISSING(result, name, params, VARIABLE) \
  if (VARIABLE == nullptr) missing += std::string(missing.empty() ? "" : ", ") + #name;
  NIGHTJAR_VORBIS_ENTRY_POINTS(NIGHTJAR_VORBIS_MISSING)
#undef NIGHTJAR_VORBIS_MISSING
  if (!missing.empty()) {
    kivutils::MSGBOX("Ogg Vorbis decoder lacks " + missing + ". Please reinstall this software.");
  }
}

void SYSVORBISDONE() {
  if (VLIB == nullptr) return;
  kivutils::DLCLOSE(VLIB);
  VLIB = nullptr;
#define NIGHTJAR_VORBIS_FORGET(result, name, params, VARIABLE) VARIABLE = nullptr;
  NIGHTJAR_VORBIS_ENTRY_POINTS(NIGHTJAR_VORBIS_FORGET)
#undef NIGHTJAR_VORBIS_FORGET
}

void startup() {
  kivutils::REGISTERINITPROC("Vorbis ...", kivutils::SYS_VORBIS, SYSVORBISINIT);
  kivutils::REGISTEREXITPROC("Uninit Vorbis ...", kivutils::SYS_VORBIS, SYSVORBISDONE);
}

}  // namespace vorbis
