#include "kivutils/z.h"

#include <cmath>

#include "kivutils/base.h"
#include "kivutils/kivmem.h"
#include "kivutils/logger.h"
#include "kivutils/wm.h"

namespace kivutils {

int32_t ZCOMPRESSIONLEVEL = ZBESTCOMPRESSION;
void* ZLIB = nullptr;
int (*ZCFUNC)(uint8_t*, unsigned long*, const uint8_t*, unsigned long, int) = nullptr;
int (*ZUFUNC)(uint8_t*, unsigned long*, const uint8_t*, unsigned long) = nullptr;

void ZSETLEVEL(int32_t LEVEL) { ZCOMPRESSIONLEVEL = LEVEL; }

int32_t ZCOMPRESS(const uint8_t* SRC, int32_t SL, ZPACK& P) {
  if (!ZCFUNC) return ZLIBNOTLOADED;
  // zlib's documented bound for a one-call compression: 0.1 % more than the
  // input plus 12 bytes.
  P.BSIZE = static_cast<int32_t>(std::lround(SL * 1.001)) + 12;
  P.CSIZE = P.BSIZE;
  kivmem::MEM_GET(P.BUFFER, P.BSIZE, "Z lib");
  if (!P.BUFFER) return ZNOTENOUGHMEM;
  unsigned long length = static_cast<unsigned long>(P.CSIZE);
  const int result = ZCFUNC(P.BUFFER, &length, SRC, static_cast<unsigned long>(SL),
                            ZCOMPRESSIONLEVEL);
  P.CSIZE = static_cast<int32_t>(length);
  return result;
}

int32_t ZUNCOMPRESS(uint8_t*& DEST, int32_t& DL, const uint8_t* SRC, int32_t SL) {
  if (!ZUFUNC) return ZLIBNOTLOADED;
  kivmem::MEM_GET(DEST, DL, "Z lib");
  if (!DEST) return ZNOTENOUGHMEM;
  unsigned long length = static_cast<unsigned long>(DL < 0 ? 0 : DL);
  const int result = ZUFUNC(DEST, &length, SRC, static_cast<unsigned long>(SL < 0 ? 0 : SL));
  DL = static_cast<int32_t>(length);
  return result;
}

void SYSZLINIT() {
  ZLIB = DLOPEN("z");
  if (!ZLIB) MSGBOX("Z lib not found. Please reintall.");
  logger::LOG("[z] lib loaded.");
  ZCFUNC = reinterpret_cast<decltype(ZCFUNC)>(DLGETPROC(ZLIB, "compress2"));
  ZUFUNC = reinterpret_cast<decltype(ZUFUNC)>(DLGETPROC(ZLIB, "uncompress"));
}

void SYSZLDONE() {
  if (!ZLIB) return;
  DLCLOSE(ZLIB);
  ZLIB = nullptr;
  ZCFUNC = nullptr;
  ZUFUNC = nullptr;
}

}  // namespace kivutils
