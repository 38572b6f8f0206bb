// z — binding of zlib: one-call compression into a new buffer and one-call
// decompression. Results are zlib's own codes plus ZNOTENOUGHMEM and
// ZLIBNOTLOADED; compression calls never end the program.
#pragma once

#include <cstdint>

namespace kivutils {

struct ZPACK {
  uint8_t* BUFFER;  // from MEM_GET; the caller releases it with MEM_FREE
  int32_t CSIZE;    // compressed length
  int32_t BSIZE;    // allocated size of BUFFER
};

inline constexpr int32_t ZNOCOMPRESSION = 0, ZBESTSPEED = 1, ZBESTCOMPRESSION = 9;
inline constexpr int32_t ZOK = 0, ZSTREAMEND = 1, ZSTREAMERROR = -2, ZDATAERROR = -3,
                         ZMEMERROR = -4, ZBUFERROR = -5, ZVERSIONERROR = -6;
inline constexpr int32_t ZNOTENOUGHMEM = 42, ZLIBNOTLOADED = 54;

extern int32_t ZCOMPRESSIONLEVEL;
extern void* ZLIB;
// zlib's compress2 and uncompress; uLongf is unsigned long on every platform we
// build for, so the lengths travel as unsigned long.
extern int (*ZCFUNC)(uint8_t* dest, unsigned long* destLen, const uint8_t* source,
                     unsigned long sourceLen, int level);
extern int (*ZUFUNC)(uint8_t* dest, unsigned long* destLen, const uint8_t* source,
                     unsigned long sourceLen);

void ZSETLEVEL(int32_t LEVEL);
int32_t ZCOMPRESS(const uint8_t* SRC, int32_t SL, ZPACK& P);
// Allocates DL bytes into DEST (overwriting it) and expands SRC into it; DL
// then holds the real length. DEST belongs to the caller whatever the result.
int32_t ZUNCOMPRESS(uint8_t*& DEST, int32_t& DL, const uint8_t* SRC, int32_t SL);

void SYSZLINIT();
void SYSZLDONE();

}  // namespace kivutils
