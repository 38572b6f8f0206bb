// tl — binding of the image loader module ("TL", version 0.4).
#pragma once

#include <cstdint>
#include <string_view>

#include "modules/tl/tl_api.h"

namespace kivutils {

// The records the module hands over (tl_api.h).
using TXBITMAP = tl::TXBITMAP;
using PXBITMAP = TXBITMAP*;
using TXFUNCTIONS = tl::TXFUNCTIONS;
using PXFUNCTIONS = TXFUNCTIONS*;

// The quality levels, result codes and version (TXNORMAL, TXOK,
// TXFILENOTFOUND, ..., TXVERSION) are the module's own (tl_api.h).
using namespace ::tl;
inline constexpr int32_t TXRGB = 0, TXBGR = 1, TXYUV = 2;
inline constexpr int32_t TXRED = 0, TXGREEN = 1, TXBLUE = 2, TXALPHA = 3;
inline constexpr int32_t TXNOERROR = 0;

extern void* TXLIB;  // null while not open

// One function variable per row of the module's list (tl_api.h), null until
// bound: TXINIT_, TXLOAD_ and TXSAVE_ are called only by TXINIT/TXREAD,
// TXLOAD and TXSAVE.
#define NIGHTJAR_TL_DECLARE(result, name, params, VARIABLE) extern result(*VARIABLE) params;
NIGHTJAR_TL_ENTRY_POINTS(NIGHTJAR_TL_DECLARE)
#undef NIGHTJAR_TL_DECLARE

void TXLOADLIB();
int32_t TXINIT(PXFUNCTIONS ST);
int32_t TXREAD(PXFUNCTIONS ST);
// null when the file cannot be loaded; the caller reports it.
PXBITMAP TXLOAD(std::string_view NAME);
int32_t TXSAVE(std::string_view NAME, PXBITMAP SMP);

void SYSTLINIT();
void SYSTLDONE();

}  // namespace kivutils
