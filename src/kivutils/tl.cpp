#include "kivutils/tl.h"

#include <string>

#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace kivutils {

void* TXLIB = nullptr;

#define NIGHTJAR_TL_DEFINE(result, name, params, VARIABLE) result(*VARIABLE) params = nullptr;
NIGHTJAR_TL_ENTRY_POINTS(NIGHTJAR_TL_DEFINE)
#undef NIGHTJAR_TL_DEFINE

void TXLOADLIB() {
  TXLIB = DLOPEN("TL");
  if (!TXLIB) MSGBOX("Velvet textura loader not found. Please reinstall this software.");
  logger::LOG("[kivtl] lib loaded.");
#define NIGHTJAR_TL_BIND(result, name, params, VARIABLE) bind_entry_point(TXLIB, VARIABLE, #name);
  NIGHTJAR_TL_ENTRY_POINTS(NIGHTJAR_TL_BIND)
#undef NIGHTJAR_TL_BIND
}

int32_t TXINIT(PXFUNCTIONS ST) {
  TXLOADLIB();
  // A module without the version or init entry points cannot be of our version.
  const int32_t result = TXINIT_ ? TXINIT_(ST) : TXWRONGBITMAPFORMAT;
  const uint32_t version = TXGETVERSION ? TXGETVERSION() : 0;
  if (version != TXVERSION) {
    MSGBOX("!!! Velvet Vuvivez Loader version mismatch, detected version 0." +
           int_to_str(version) + ", but i need 0.4 !!!");
  }
  return result;
}

int32_t TXREAD(PXFUNCTIONS ST) { return TXINIT_(ST); }

PXBITMAP TXLOAD(std::string_view NAME) {
  const std::string name(NAME);
  return TXLOAD_(name.c_str());
}

int32_t TXSAVE(std::string_view NAME, PXBITMAP SMP) {
  const std::string name(NAME);
  return TXSAVE_(name.c_str(), SMP);
}

void SYSTLINIT() { TXINIT(nullptr); }

void SYSTLDONE() {
  if (!TXLIB) return;
  DLCLOSE(TXLIB);
  TXLIB = nullptr;
}

}  // namespace kivutils
