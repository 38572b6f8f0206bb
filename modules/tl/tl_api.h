// The image loader module's boundary, declared once for both sides: the
// records that cross it and its entry points, X(result, name, (parameters),
// VARIABLE). `name` is what the module exports, VARIABLE the program's
// function variable for it; the program binds them in list order.
#pragma once

#include <cstdint>

namespace tl {

// A decoded image; the module allocates it and takes it back (txFree).
struct TXBITMAP {
  int32_t WIDTH;
  int32_t HEIGHT;
  int32_t BPP;  // 32: RGBA, anything else RGB with BPP/8 bytes per pixel
  int32_t IMAGESIZE;
  int32_t ALPHA;
  uint8_t* PALETTE;
  uint8_t* IMAGE;
};

// Quality (txSetQuality), result codes (txGetResult) and the version
// (txGetVersion) as both sides read them.
constexpr int32_t TXNORMAL = 0;
constexpr int32_t TXHALF = 1;
constexpr int32_t TXQUATER = 2;

constexpr int32_t TXOK = 0;
constexpr int32_t TXFILENOTFOUND = -1000;
constexpr int32_t TXNOTENOUGHMEMORY = -1001;
constexpr int32_t TXFILENOTOPEN = -1002;
constexpr int32_t TXFILEREADERROR = -1003;
constexpr int32_t TXUNKNOWINPUTFORMAT = -1004;
constexpr int32_t TXBITMAPNOTFOUND = -1005;
constexpr int32_t TXFILEISTOSMALL = -1006;
constexpr int32_t TXERRORALPHACHANNELMERGING = -1007;
constexpr int32_t TXWRONGBITMAPFORMAT = -1008;

constexpr uint32_t TXVERSION = 4;

// File-access callbacks for txInit (the program never supplies them).
struct TXFUNCTIONS {
  void* (*OPEN)(const char* name);
  int32_t (*READ)(void* handle, void* buffer, int32_t bytes);
  int32_t (*FSIZE)(void* handle);
  int32_t (*FEXIST)(const char* name);
};

}  // namespace tl

#define NIGHTJAR_TL_ENTRY_POINTS(X)                                      \
  X(int32_t, txGetResult, (void), TXGETRESULT)                           \
  X(uint32_t, txGetVersion, (void), TXGETVERSION)                        \
  X(void, txFree, (tl::TXBITMAP * bmp), TXFREE)                          \
  X(int32_t, txGetDepth, (tl::TXBITMAP * bmp), TXGETDEPTH)               \
  X(tl::TXBITMAP*, txDup, (tl::TXBITMAP * bmp), TXDUP)                   \
  X(tl::TXBITMAP*, tx24to32, (tl::TXBITMAP * bmp), TX24TO32)             \
  X(tl::TXBITMAP*, tx24to8, (tl::TXBITMAP * bmp), TX24TO8)               \
  X(int32_t, txIntensity, (tl::TXBITMAP * bmp), TXINTENSITY)             \
  X(int32_t, txSetByteOrder, (int32_t order), TXSETBYTEORDER)            \
  X(int32_t, txSetVerbose, (int32_t verbose), TXSETVERBOSE)              \
  X(int32_t, txSetQuality, (int32_t quality), TXSETQUALITY)              \
  X(int32_t, txHFlip, (tl::TXBITMAP * bmp), TXHFLIP)                     \
  X(int32_t, txBGR2RGB, (tl::TXBITMAP * bmp), TXBGR2RGB)                 \
  X(int32_t, txInit, (void* callbacks), TXINIT_)                         \
  X(tl::TXBITMAP*, txLoad, (const char* file), TXLOAD_)                  \
  X(int32_t, txSave, (const char* file, tl::TXBITMAP* bmp), TXSAVE_)
