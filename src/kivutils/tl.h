// tl — binding of the image loader module ("TL", version 0.4).
#pragma once

#include <cstdint>
#include <string_view>

namespace kivutils {

// A decoded image as the module returns it; the module owns it (txFree).
struct TXBITMAP {
  int32_t WIDTH;
  int32_t HEIGHT;
  int32_t BPP;  // 32: RGBA, anything else RGB with BPP/8 bytes per pixel
  int32_t IMAGESIZE;
  int32_t ALPHA;
  uint8_t* PALETTE;
  uint8_t* IMAGE;
};
using PXBITMAP = TXBITMAP*;

// Optional file-access callbacks; the program never supplies them.
struct TXFUNCTIONS {
  void* OPEN;
  void* READ;
  void* FSIZE;
  void* FEXIST;
};
using PXFUNCTIONS = TXFUNCTIONS*;

inline constexpr int32_t TXNORMAL = 0, TXHALF = 1, TXQUATER = 2;
inline constexpr int32_t TXRGB = 0, TXBGR = 1, TXYUV = 2;
inline constexpr int32_t TXRED = 0, TXGREEN = 1, TXBLUE = 2, TXALPHA = 3;
inline constexpr int32_t TXNOERROR = 0, TXOK = 0;
inline constexpr int32_t TXFILENOTFOUND = -1000;
inline constexpr int32_t TXNOTENOUGHMEMORY = -1001;
inline constexpr int32_t TXFILENOTOPEN = -1002;
inline constexpr int32_t TXFILEREADERROR = -1003;
inline constexpr int32_t TXUNKNOWINPUTFORMAT = -1004;
inline constexpr int32_t TXBITMAPNOTFOUND = -1005;
inline constexpr int32_t TXFILEISTOSMALL = -1006;
inline constexpr int32_t TXERRORALPHACHANNELMERGING = -1007;
inline constexpr int32_t TXWRONGBITMAPFORMAT = -1008;

extern void* TXLIB;  // null while not open

extern int32_t (*TXGETRESULT)();
extern uint32_t (*TXGETVERSION)();
extern void (*TXFREE)(PXBITMAP);
extern int32_t (*TXGETDEPTH)(PXBITMAP);
extern PXBITMAP (*TXDUP)(PXBITMAP);
extern PXBITMAP (*TX24TO32)(PXBITMAP);
extern PXBITMAP (*TX24TO8)(PXBITMAP);
extern int32_t (*TXINTENSITY)(PXBITMAP);
extern int32_t (*TXSETBYTEORDER)(int32_t);
extern int32_t (*TXSETVERBOSE)(int32_t);
extern int32_t (*TXSETQUALITY)(int32_t);
extern int32_t (*TXHFLIP)(PXBITMAP);
extern int32_t (*TXBGR2RGB)(PXBITMAP);
extern int32_t (*TXINIT_)(PXFUNCTIONS);  // "txInit"
extern PXBITMAP (*TXLOAD_)(const char*);  // "txLoad"
extern int32_t (*TXSAVE_)(const char*, PXBITMAP);  // "txSave"

void TXLOADLIB();
int32_t TXINIT(PXFUNCTIONS ST);
int32_t TXREAD(PXFUNCTIONS ST);
// null when the file cannot be loaded; the caller reports it.
PXBITMAP TXLOAD(std::string_view NAME);
int32_t TXSAVE(std::string_view NAME, PXBITMAP SMP);

void SYSTLINIT();
void SYSTLDONE();

}  // namespace kivutils
