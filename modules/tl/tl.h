// TL: the image loader module. Decodes image files into TXBITMAP records,
// writes them back, and offers a few pixel conversions.
//
// Depends on: stb_image / stb_image_write (compiled in), the C library.
//
// Settings (module-wide, changed by entry points only; defaults first):
//   byte order  txSetByteOrder: 0 = B,G,R(,A) bytes, top row first;
//               1 = R,G,B(,A) bytes, bottom row first (what glTexImage2D
//               takes with texture coordinate (0,0) at the picture's
//               lower-left corner).
//   quality     txSetQuality: 0 full size, 1 half, 2 quarter (each side at
//               least 1 pixel), box-filtered while loading.
//   verbose     txSetVerbose: 0 silent, non-zero = failures also on stderr.
//   callbacks   txInit: NULL = plain files, or a TXFUNCTIONS table.
//
// Formats read: TGA (raw and RLE, true colour, grey, colour-mapped), PNG,
// JPEG, BMP; nothing else is compiled in. A file shorter than its header's
// picture needs is refused (-1003) before any pixel memory is allocated,
// and no picture above 2 GiB of pixels is decoded (-1001).
//
// Bitmaps: BPP 24 (RGB) or 32 (RGBA), and 8 (grey) from tx24to8 only.
// IMAGESIZE = WIDTH * HEIGHT * BPP / 8, ALPHA = 1 when there is an alpha
// channel, PALETTE always NULL (palette images are expanded). Grey files
// load as RGB, grey + alpha as RGBA. The module allocates every bitmap; the
// caller gives it back with txFree.
//
// Entry points and their failure results (txGetResult holds the last code:
// 0 ok, -1000 file not found, -1001 not enough memory, -1002 file not open,
// -1003 read/write error, -1004 unknown format, -1005 bitmap not found
// (a NULL bitmap), -1006 file too small, -1007 alpha merge error, -1008
// wrong bitmap format or bad argument):
//   txGetResult()      last code          txGetVersion()  4 (version 0.4)
//   txInit(callbacks)  0                  txFree(bmp)     NULL-safe
//   txLoad(file)       bitmap, or NULL    txSave(file, bmp) 0 or a code
//   txGetDepth(bmp)    BPP, 0 for NULL    txDup(bmp)      copy or NULL
//   tx24to32(bmp)      new RGBA copy (alpha 255) or NULL
//   tx24to8(bmp)       new grey copy (BPP 8) or NULL
//   txIntensity(bmp)   32-bit only: alpha := luminance; 0 or a code
//   txHFlip(bmp)       mirrors rows top <-> bottom; 0 or a code
//   txBGR2RGB(bmp)     swaps the first and third byte of each pixel
//   txSetByteOrder/txSetQuality/txSetVerbose: 0, or -1008 for a value out
//   of range (setting kept).
// Conversions that need to know which byte is red (tx24to8, txIntensity)
// read the bitmap in the current byte order.
//
// txSave picks the format by extension (.tga .png .bmp .jpg .jpeg, any
// case; JPEG at quality 90, alpha dropped) and takes the bitmap in the
// current byte order, so a load followed by a save round-trips. A failed
// save removes the partial file.
//
// TXFUNCTIONS callbacks (all four required): FEXIST(name) non-zero when the
// file exists; OPEN(name) a handle or NULL; FSIZE(handle) its size in
// bytes; READ(handle, buffer, bytes) the bytes read. The module reads each
// file whole with one READ and never closes a handle: handles stay the
// callback owner's.
#pragma once

#include <cstdint>

#include "../module_export.h"
#include "tl_api.h"

#define NIGHTJAR_TL_API NIGHTJAR_EXPORT


#define NIGHTJAR_TL_EXPORT(result, name, params, VARIABLE) NIGHTJAR_TL_API result name params;
NIGHTJAR_TL_ENTRY_POINTS(NIGHTJAR_TL_EXPORT)
#undef NIGHTJAR_TL_EXPORT
