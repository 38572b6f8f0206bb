#include "kivutils/tl.h"

#include <string>

#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace kivutils {

void* TXLIB = nullptr;

int32_t (*TXGETRESULT)() = nullptr;
uint32_t (*TXGETVERSION)() = nullptr;
void (*TXFREE)(PXBITMAP) = nullptr;
int32_t (*TXGETDEPTH)(PXBITMAP) = nullptr;
PXBITMAP (*TXDUP)(PXBITMAP) = nullptr;
PXBITMAP (*TX24TO32)(PXBITMAP) = nullptr;
PXBITMAP (*TX24TO8)(PXBITMAP) = nullptr;
int32_t (*TXINTENSITY)(PXBITMAP) = nullptr;
int32_t (*TXSETBYTEORDER)(int32_t) = nullptr;
int32_t (*TXSETVERBOSE)(int32_t) = nullptr;
int32_t (*TXSETQUALITY)(int32_t) = nullptr;
int32_t (*TXHFLIP)(PXBITMAP) = nullptr;
int32_t (*TXBGR2RGB)(PXBITMAP) = nullptr;
int32_t (*TXINIT_)(PXFUNCTIONS) = nullptr;
PXBITMAP (*TXLOAD_)(const char*) = nullptr;
int32_t (*TXSAVE_)(const char*, PXBITMAP) = nullptr;

namespace {

constexpr uint32_t TL_VERSION = 4;

template <class Proc>
void bind_tl(Proc& proc, const char* name) {
  proc = reinterpret_cast<Proc>(DLGETPROC(TXLIB, name));
}

}  // namespace

void TXLOADLIB() {
  TXLIB = DLOPEN("TL");
  if (!TXLIB) MSGBOX("Velvet textura loader not found. Please reinstall this software.");
  logger::LOG("[kivtl] lib loaded.");
  bind_tl(TXGETRESULT, "txGetResult");
  bind_tl(TXGETVERSION, "txGetVersion");
  bind_tl(TXFREE, "txFree");
  bind_tl(TXGETDEPTH, "txGetDepth");
  bind_tl(TXDUP, "txDup");
  bind_tl(TX24TO32, "tx24to32");
  bind_tl(TX24TO8, "tx24to8");
  bind_tl(TXINTENSITY, "txIntensity");
  bind_tl(TXSETBYTEORDER, "txSetByteOrder");
  bind_tl(TXSETVERBOSE, "txSetVerbose");
  bind_tl(TXSETQUALITY, "txSetQuality");
  bind_tl(TXHFLIP, "txHFlip");
  bind_tl(TXBGR2RGB, "txBGR2RGB");
  bind_tl(TXINIT_, "txInit");
  bind_tl(TXLOAD_, "txLoad");
  bind_tl(TXSAVE_, "txSave");
}

int32_t TXINIT(PXFUNCTIONS ST) {
  TXLOADLIB();
  // A module without the version or init entry points cannot be of our version.
  const int32_t result = TXINIT_ ? TXINIT_(ST) : TXWRONGBITMAPFORMAT;
  const uint32_t version = TXGETVERSION ? TXGETVERSION() : 0;
  if (version != TL_VERSION) {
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
