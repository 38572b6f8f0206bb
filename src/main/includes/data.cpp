#include "main/includes/data.h"

#include <algorithm>

namespace demo {

loom_format::_3DL_SCENE SCENE{}, SCENE1{}, SCENE2{}, SCENE4{}, SCENE5{};
ife_main::IFE_INTERFACE FADEIN{}, FADEOUT{}, _2DSCENE{}, _2DSCENE1{}, _2DSCENE2{}, _2DSCENE3{},
    _2DSCENE4{}, _2DSCENE5{}, _2DSCENE6{}, _2DSCENE7{};
mocap_io::MOCAP_SCENE MOCAP{};

int32_t GOMB[KEYBOARD_KEYS] = {};
int32_t MOCAPSIZE[MOCAP_CONTROLS] = {};
int32_t FLARE = 0;

namespace {

using studio_keyboard::KEY_OBJECTS;

// Sprite sizes of the figure: the head is large, fingers and toes small.
struct SizeRange {
  int first, last;
  int32_t size;
};
constexpr SizeRange MOCAP_SIZES[] = {{0, 6, 40},   {7, 7, 80},   {8, 15, 40}, {16, 35, 10},
                                     {36, 43, 40}, {44, 63, 10}, {64, 79, 40}};

}  // namespace

void fill_gomb() { std::copy(std::begin(KEY_OBJECTS), std::end(KEY_OBJECTS), GOMB); }

int32_t keyboard_objects_needed() {
  return *std::max_element(std::begin(KEY_OBJECTS), std::end(KEY_OBJECTS)) + 1;
}

void fill_mocapsize() {
  for (const SizeRange& range : MOCAP_SIZES) {
    for (int i = range.first; i <= range.last; ++i) MOCAPSIZE[i] = range.size;
  }
}

}  // namespace demo
