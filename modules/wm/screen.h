// The picture area of the WM module: where in the window the program's
// picture is shown, at what size the program draws it, and presenting a
// picture drawn at another size than it is shown.
//
// The program only knows a 4:3 picture in a window of wmGetWidth x
// wmGetHeight pixels. With aspect "keep" the picture is shown in the largest
// 4:3 area that fits the drawable, centred, black bars around it; with
// "stretch" in the whole drawable. render_scale makes the program draw at
// that fraction of the area's size. Sizes are the drawable's pixels, so a
// HiDPI window is drawn at its full pixel size.
//
// The program draws into the lower-left corner of the back buffer, as into a
// window of the drawing size (the viewport is set to it). When the drawing
// size is the whole drawable, presenting adds nothing. Otherwise, right
// before the swap, the corner is copied into a texture, the back buffer is
// cleared to black and the texture is drawn over the area with linear
// filtering. This needs nothing beyond GL 1.1 (a copy, one textured quad)
// and GL_CLAMP_TO_EDGE of 1.2, so it works on any context the program itself
// runs on; the GL state the program left is put back afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace wm_screen {

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;  // origin bottom left
  bool operator==(const Rect&) const = default;
};

struct Layout {
  int32_t screen_width = 0, screen_height = 0;  // the drawable, in pixels
  Rect area;                                    // where the picture is shown
  int32_t width = 0, height = 0;                // the size the program draws at
  bool operator==(const Layout&) const = default;
  // Drawn where and as large as it is shown: nothing to do when presenting.
  bool direct() const {
    return area == Rect{0, 0, screen_width, screen_height} && width == area.width && height == area.height;
  }
};

// The layout for a drawable of this size, with the aspect and render_scale
// settings.
Layout layout(int32_t screen_width, int32_t screen_height, int32_t aspect, float render_scale);

// "picture WxH at X,Y, drawn at WxH" for the log.
std::string describe(const Layout& layout);

// With the window's context current (and its entry points loaded, wm_gl.h):
// takes `wanted` as the layout, sets the
// viewport to its drawing size and makes the texture when one is needed.
// When the GL cannot scale the picture (an entry point or the texture size
// missing), falls back to drawing over the whole drawable and says why on
// stderr. Returns the layout in effect.
Layout start(const Layout& wanted);

// The layout in effect (the empty layout before start and after stop).
const Layout& current();

// The layout the last start was given, which differs from current() after
// a fallback (the empty layout before start and after stop).
const Layout& wanted();

// Shows the picture drawn in the lower-left corner in its area; nothing in
// direct layouts. Call right before the swap, with the context current.
void present();

// Deletes the texture; call while the context still exists.
void stop();

}  // namespace wm_screen
