// Compile-time checks that the program and the platform modules agree on
// everything that crosses a module boundary: the signature of every entry
// point the program binds by name (a mismatch would only show as a crash or
// a wrong value at run time), and the records both sides declare. Any
// pointer is an address of native width; integers must match exactly. The
// 32-bit build also pins the 32-bit offsets of the records.
#include <zlib.h>

#include <cstddef>
#include <type_traits>

#include "kivsoundsystem/vorbis.h"
#include "kivutils/base.h"
#include "kivutils/kivmem.h"
#include "kivutils/tl.h"
#include "kivutils/wm.h"
#include "kivutils/z.h"
#include "modules/base/base.h"
#include "modules/tl/tl.h"
#include "modules/vorbis/vorbis_module.h"
#include "modules/wm/wm.h"

namespace {

template <class T>
struct at_boundary {
  using type = T;
};
template <class T>
struct at_boundary<T*> {
  using type = void*;
};
template <class T>
using at_boundary_t = typename at_boundary<T>::type;

template <class Bound, class Exported>
struct same_signature : std::false_type {};
template <class RB, class... B, class RE, class... E>
  requires(sizeof...(B) == sizeof...(E))
struct same_signature<RB (*)(B...), RE (*)(E...)>
    : std::bool_constant<std::is_same_v<at_boundary_t<RB>, at_boundary_t<RE>> &&
                         (std::is_same_v<at_boundary_t<B>, at_boundary_t<E>> && ...)> {};

#define NJ_SAME_SIGNATURE(variable, entry)                                            \
  static_assert(same_signature<decltype(variable), decltype(&::entry)>::value, \
                #variable " is bound with another signature than \"" #entry "\" has")

// Base module
NJ_SAME_SIGNATURE(kivutils::DLOPEN, dlOpen);
NJ_SAME_SIGNATURE(kivutils::DLGETPROC, dlGetProc);
NJ_SAME_SIGNATURE(kivutils::DLCLOSE, dlClose);
NJ_SAME_SIGNATURE(kivutils::DBGINIT, dbgInit);
NJ_SAME_SIGNATURE(kivutils::DBGLOG, dbgLog);
NJ_SAME_SIGNATURE(kivutils::GETTIME, GetTime);
NJ_SAME_SIGNATURE(kivutils::SETADJUST, SetAdjust);
NJ_SAME_SIGNATURE(kivutils::RESETTIMER, ResetTimer);
NJ_SAME_SIGNATURE(kivutils::PAUSETIMER, PauseTimer);

// Window-manager module
NJ_SAME_SIGNATURE(kivutils::WMPREINIT, wmPreInit);
NJ_SAME_SIGNATURE(kivutils::WMINIT, wmInit);
NJ_SAME_SIGNATURE(kivutils::WMDONE, wmDone);
NJ_SAME_SIGNATURE(kivutils::WMUNLOAD, wmUnLoad);
NJ_SAME_SIGNATURE(kivutils::WMGETWIDTH, wmGetWidth);
NJ_SAME_SIGNATURE(kivutils::WMGETHEIGHT, wmGetHeight);
NJ_SAME_SIGNATURE(kivutils::WMGETDEPTH, wmGetDepth);
NJ_SAME_SIGNATURE(kivutils::WMGETFREQUENCY, wmGetFrequency);
NJ_SAME_SIGNATURE(kivutils::WMGETKEYTABLE, wmGetKeyTable);
NJ_SAME_SIGNATURE(kivutils::WMEXITREQUEST, wmExitRequest);
NJ_SAME_SIGNATURE(kivutils::WMGETMEMORYSIZE, wmGetMemorySize);
NJ_SAME_SIGNATURE(kivutils::WMDIRECTRENDERING, wmDirectRendering);
NJ_SAME_SIGNATURE(kivutils::WMSETTITLE_, wmSetTitle);
NJ_SAME_SIGNATURE(kivutils::WMUPDATE, wmUpdate);
NJ_SAME_SIGNATURE(kivutils::WMGETGLHANDLER, wmGetGLHandler);
NJ_SAME_SIGNATURE(kivutils::WMGETNOSOUND, wmGetNoSound);
NJ_SAME_SIGNATURE(kivutils::WMGETFULLSCREEN, wmGetFullscreen);
NJ_SAME_SIGNATURE(kivutils::WMGETQUALITY, wmGetQuality);
NJ_SAME_SIGNATURE(kivutils::WMGETSETTINGSERROR, wmGetSettingsError);
NJ_SAME_SIGNATURE(kivutils::WMCAPTUREFAILED, wmCaptureFailed);
NJ_SAME_SIGNATURE(kivutils::MSGBOX_, MsgBox);

// Image loader module
NJ_SAME_SIGNATURE(kivutils::TXGETRESULT, txGetResult);
NJ_SAME_SIGNATURE(kivutils::TXGETVERSION, txGetVersion);
NJ_SAME_SIGNATURE(kivutils::TXFREE, txFree);
NJ_SAME_SIGNATURE(kivutils::TXGETDEPTH, txGetDepth);
NJ_SAME_SIGNATURE(kivutils::TXDUP, txDup);
NJ_SAME_SIGNATURE(kivutils::TX24TO32, tx24to32);
NJ_SAME_SIGNATURE(kivutils::TX24TO8, tx24to8);
NJ_SAME_SIGNATURE(kivutils::TXINTENSITY, txIntensity);
NJ_SAME_SIGNATURE(kivutils::TXSETBYTEORDER, txSetByteOrder);
NJ_SAME_SIGNATURE(kivutils::TXSETVERBOSE, txSetVerbose);
NJ_SAME_SIGNATURE(kivutils::TXSETQUALITY, txSetQuality);
NJ_SAME_SIGNATURE(kivutils::TXHFLIP, txHFlip);
NJ_SAME_SIGNATURE(kivutils::TXBGR2RGB, txBGR2RGB);
NJ_SAME_SIGNATURE(kivutils::TXINIT_, txInit);
NJ_SAME_SIGNATURE(kivutils::TXLOAD_, txLoad);
NJ_SAME_SIGNATURE(kivutils::TXSAVE_, txSave);

// Vorbis module
NJ_SAME_SIGNATURE(vorbis::V_OPEN, v_open);
NJ_SAME_SIGNATURE(vorbis::V_CLOSE, v_close);
NJ_SAME_SIGNATURE(vorbis::V_SIZE, v_size);

// zlib
NJ_SAME_SIGNATURE(kivutils::ZCFUNC, compress2);
NJ_SAME_SIGNATURE(kivutils::ZUFUNC, uncompress);

// Records the program reads as the module wrote them: the same offsets on
// both sides.
#define NJ_SAME_FIELD(a, b, field) (offsetof(a, field) == offsetof(b, field))

static_assert(sizeof(kivutils::TXBITMAP) == sizeof(tl::TXBITMAP) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, WIDTH) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, HEIGHT) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, BPP) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, IMAGESIZE) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, ALPHA) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, PALETTE) &&
              NJ_SAME_FIELD(kivutils::TXBITMAP, tl::TXBITMAP, IMAGE));
static_assert(sizeof(kivutils::TXFUNCTIONS) == sizeof(tl::TXFUNCTIONS));
static_assert(sizeof(vorbis::TOGGFILE) == sizeof(vorbis_module::TOGGFILE) &&
              NJ_SAME_FIELD(vorbis::TOGGFILE, vorbis_module::TOGGFILE, F) &&
              NJ_SAME_FIELD(vorbis::TOGGFILE, vorbis_module::TOGGFILE, VF) &&
              NJ_SAME_FIELD(vorbis::TOGGFILE, vorbis_module::TOGGFILE, BUFFER) &&
              NJ_SAME_FIELD(vorbis::TOGGFILE, vorbis_module::TOGGFILE, SIZE) &&
              NJ_SAME_FIELD(vorbis::TOGGFILE, vorbis_module::TOGGFILE, CHANNELS) &&
              NJ_SAME_FIELD(vorbis::TOGGFILE, vorbis_module::TOGGFILE, RATE));

// The 32-bit build: the decoded-file record is 24 bytes with RATE at 20, a
// bitmap 28 bytes with its pixels at 24, the callback table 16 bytes, a
// compressed buffer 12 bytes and the memory manager's bookkeeping 276.
constexpr bool layouts_are_32_bit() {
  return sizeof(vorbis::TOGGFILE) == 24 && offsetof(vorbis::TOGGFILE, BUFFER) == 8 &&
         offsetof(vorbis::TOGGFILE, SIZE) == 12 && offsetof(vorbis::TOGGFILE, RATE) == 20 &&
         sizeof(kivutils::TXBITMAP) == 28 && offsetof(kivutils::TXBITMAP, PALETTE) == 20 &&
         offsetof(kivutils::TXBITMAP, IMAGE) == 24 && sizeof(kivutils::TXFUNCTIONS) == 16 &&
         sizeof(kivutils::ZPACK) == 12 && offsetof(kivutils::ZPACK, CSIZE) == 4 &&
         sizeof(kivmem::TMEM) == 276 && offsetof(kivmem::TMEM, DWORDS) == 272;
}
static_assert(sizeof(void*) != 4 || layouts_are_32_bit(), "the 32-bit record layouts moved");

}  // namespace
