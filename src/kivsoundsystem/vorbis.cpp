#include "kivsoundsystem/vorbis.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "kivutils/base.h"
#include "kivutils/gui_start.h"
#include "kivutils/logger.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

namespace vorbis {

void* VLIB = nullptr;
V_OPEN_PROC V_OPEN = nullptr;
V_CLOSE_PROC V_CLOSE = nullptr;
V_SIZE_PROC V_SIZE = nullptr;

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
    kivutils::MSGBOX(
        kivutils::naming_missing_library("Ogg Vorbis decoder not found. Please reinstall this software.", "Vorbis.dll"));
  }
  logger::LOG("[vorbis] lib loaded.");
  V_OPEN = reinterpret_cast<V_OPEN_PROC>(kivutils::DLGETPROC(VLIB, "v_open"));
  V_CLOSE = reinterpret_cast<V_CLOSE_PROC>(kivutils::DLGETPROC(VLIB, "v_close"));
  V_SIZE = reinterpret_cast<V_SIZE_PROC>(kivutils::DLGETPROC(VLIB, "v_size"));
  // A module without one of them would crash the player at its first call.
  std::string missing;
  for (auto [name, bound] : {std::pair{"v_open", V_OPEN != nullptr},
                             std::pair{"v_close", V_CLOSE != nullptr},
                             std::pair{"v_size", V_SIZE != nullptr}}) {
    if (bound) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (!missing.empty()) {
    kivutils::MSGBOX("Ogg Vorbis decoder lacks " + missing + ". Please reinstall this software.");
  }
}

void SYSVORBISDONE() {
  if (VLIB == nullptr) return;
  kivutils::DLCLOSE(VLIB);
  VLIB = nullptr;
  V_OPEN = nullptr;
  V_CLOSE = nullptr;
  V_SIZE = nullptr;
}

void startup() {
  kivutils::REGISTERINITPROC("Vorbis ...", kivutils::SYS_VORBIS, SYSVORBISINIT);
  kivutils::REGISTEREXITPROC("Uninit Vorbis ...", kivutils::SYS_VORBIS, SYSVORBISDONE);
}

}  // namespace vorbis
