// Compile-time checks that the program and the platform modules agree on
// everything that crosses a module boundary: the signature of every entry
// point the program binds by name (a mismatch would only show as a crash or
// a wrong value at run time), made from the modules' lists so that no entry
// point is left out, and the records both sides use. Any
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

// Every row of every module's list: the program's variable (or, for the Base
// rows only the window-manager module uses, the member of the table the
// program hands it) against the module's own export.
#define NJ_CHECK_BASE(result, name, params, VARIABLE, when)                                 \
  static_assert(same_signature<decltype(nightjar_base::BASE_TABLE::name), decltype(&::name)>::value, \
                "BASE_TABLE::" #name " has another signature than \"" #name "\" has");           \
  NIGHTJAR_BASE_IN_PROGRAM_##when(NJ_SAME_SIGNATURE(kivutils::VARIABLE, name);)
NIGHTJAR_BASE_ENTRY_POINTS(NJ_CHECK_BASE)
#undef NJ_CHECK_BASE

#define NJ_CHECK_MODULE(result, name, params, VARIABLE) NJ_SAME_SIGNATURE(kivutils::VARIABLE, name);
NIGHTJAR_WM_ENTRY_POINTS(NJ_CHECK_MODULE)
NIGHTJAR_TL_ENTRY_POINTS(NJ_CHECK_MODULE)
#undef NJ_CHECK_MODULE

#define NJ_CHECK_VORBIS(result, name, params, VARIABLE) NJ_SAME_SIGNATURE(vorbis::VARIABLE, name);
NIGHTJAR_VORBIS_ENTRY_POINTS(NJ_CHECK_VORBIS)
#undef NJ_CHECK_VORBIS

// zlib
NJ_SAME_SIGNATURE(kivutils::ZCFUNC, compress2);
NJ_SAME_SIGNATURE(kivutils::ZUFUNC, uncompress);

// Records the program reads as the module wrote them: one declaration
// (tl_api.h, vorbis_api.h) on both sides.
static_assert(std::is_same_v<kivutils::TXBITMAP, tl::TXBITMAP> &&
              std::is_same_v<kivutils::TXFUNCTIONS, tl::TXFUNCTIONS> &&
              std::is_same_v<vorbis::TOGGFILE, vorbis_module::TOGGFILE>);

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
