// The window-manager module of a page, on emscripten/html5.h: the canvas
// "#canvas" with a WebGL context, keys from the page, the title into
// document.title, the message box as the page's overlay (page_library.js).
// Settings, capture, playback, the picture's layout and the key table are
// the desktop module's own units. The page's shell (page/shell.html) sizes
// the canvas on screen and takes care of full screen.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../wm/capture.h"
#include "../wm/key_table.h"
#include "../wm/platform.h"
#include "../wm/screen.h"
#include "../wm/settings.h"
#include "../wm/wm.h"
#include "../wm/wm_gl.h"
#include "../wm/wm_state.h"

extern "C" {
void nj_page_message(const char* title, const char* text);
// Before the browser's frame loop runs: sleeps until the browser has shown
// the frame just drawn (asyncify). Within the loop it returns at once.
void nj_page_show_frame(void);
}

namespace {

constexpr const char* kCanvas = "#canvas";

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE g_context = 0;

using wm_state::settings;

// The right-hand Shift/Ctrl/Alt and the keypad's Enter are the other twin.
uint8_t twin_of(const EmscriptenKeyboardEvent& event) {
  if (event.location == DOM_KEY_LOCATION_RIGHT) return wm_keys::kOtherTwin;
  if (event.location == DOM_KEY_LOCATION_NUMPAD && event.keyCode == 13) return wm_keys::kOtherTwin;
  return wm_keys::kMainKey;
}

// A DOM keyCode is the Windows virtual-key code the program's key table uses.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
  if (event->keyCode <= 0 || event->keyCode >= wm_keys::kTableSize) return EM_FALSE;
  const auto vk = static_cast<uint8_t>(event->keyCode);
  if (type == EMSCRIPTEN_EVENT_KEYDOWN)
    wm_keys::press(vk, twin_of(*event));
  else
    wm_keys::release(vk, twin_of(*event));
  return EM_TRUE;
}

// Keys released while another window has the focus never reach the page.
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
  wm_keys::clear();
  return EM_FALSE;
}

bool create_context() {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.antialias = EM_FALSE;
  // Frames are read back after they are drawn (capture).
  attributes.preserveDrawingBuffer = EM_TRUE;
  attributes.majorVersion = 1;
  g_context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (g_context <= 0) return false;
  emscripten_webgl_make_context_current(g_context);
  wm_gl::load();
  return true;
}

void lay_out_picture() {
  emscripten_set_canvas_element_size(kCanvas, settings().width, settings().height);
  const wm_screen::Layout layout = wm_screen::start(
      wm_screen::layout(settings().width, settings().height, settings().aspect, settings().render_scale));
  wm_capture::set_frame_size(layout.screen_width, layout.screen_height);
}

}  // namespace

int32_t wmPreInit(void) {
  wm_state::load_settings();
  void*& gl_library = wm_state::shared().gl_library;
  std::string error;
  if (gl_library == nullptr) gl_library = wm_platform::open_gl_library(error);
  return wm_state::start_playback();
}

int32_t wmInit(const char* title) {
  if (g_context > 0) return wmSetTitle(title);
  if (wm_state::shared().gl_library == nullptr && wmPreInit() != 0) return 1;
  if (!create_context()) {
    std::fprintf(stderr, "The page cannot give a WebGL context.\n");
    return 1;
  }
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_blur);
  wm_keys::clear();
  lay_out_picture();
  wmSetTitle(title);
  return 0;
}

int32_t wmDone(void) {
  if (g_context > 0) {
    wm_screen::stop();
    emscripten_webgl_destroy_context(g_context);
    g_context = 0;
    wm_gl::clear();
  }
  return 0;
}

int32_t wmUnLoad(void) {
  wmDone();
  wm_state::stop_playback();
  wm_keys::clear();
  return 0;
}

int32_t wmGetWidth(void) { return wm_screen::current().width > 0 ? wm_screen::current().width : settings().width; }

int32_t wmGetHeight(void) {
  return wm_screen::current().height > 0 ? wm_screen::current().height : settings().height;
}

int32_t wmGetDepth(void) { return 24; }

int32_t wmGetFrequency(void) { return 60; }

uint8_t* wmGetKeyTable(void) { return wm_keys::table(); }

// What the page may grow to (emscripten's limit), in MB.
int32_t wmGetMemorySize(void) { return 2048; }

int32_t wmSetTitle(const char* title) {
  emscripten_set_window_title(title != nullptr ? title : "");
  return 0;
}

// The keys that arrive until the next present are the next batch: the
// browser hands them over between frames.
int32_t wmUpdate(void) {
  if (g_context <= 0) return 1;
  if (!wm_capture::drawing_catch_up()) wm_screen::present();
  wm_capture::before_present();
  nj_page_show_frame();
  wm_keys::begin_batch();
  wm_state::step_base_clock();
  wm_capture::after_step();
  return 0;
}

int32_t wmGetFullscreen(void) { return 0; }

// The page cannot wait for the overlay to be dismissed: the program goes on
// (and stops) with the message on the page.
int32_t MsgBox(const char* text) {
  if (text == nullptr) text = "";
  std::fprintf(stderr, "%s\n", text);
  nj_page_message(wm_state::kMessageTitle, text);
  return 0;
}
