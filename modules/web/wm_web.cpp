// The window-manager module of a page, on emscripten/html5.h: the canvas
// "#canvas" with a WebGL context, keys from the page, the title into
// document.title, messages to the console. Settings, capture, playback and
// the picture's layout are the desktop module's own units.
//
// Not yet: the key table's quick-tap rule (keys.cpp works on SDL key codes),
// full screen, a message overlay in the page, resizing with the page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../wm/base_link.h"
#include "../wm/capture.h"
#include "../wm/exit_request.h"
#include "../wm/platform.h"
#include "../wm/playback.h"
#include "../wm/screen.h"
#include "../wm/settings.h"
#include "../wm/wm.h"
#include "../wm/wm_gl.h"

namespace {

constexpr const char* kCanvas = "#canvas";

struct PageState {
  wm_settings::Settings settings;
  bool settings_loaded = false;
  void* gl_library = nullptr;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  wm_playback::Playback playback;
  std::string settings_error;
  uint8_t keys[256] = {};
};

PageState g_page;
nightjar_base::BASE_TABLE g_base;

const wm_settings::Settings& settings() {
  if (!g_page.settings_loaded) {
    g_page.settings = wm_settings::load(wm_settings::default_path());
    g_page.settings_loaded = true;
  }
  return g_page.settings;
}

// A DOM keyCode is the Windows virtual-key code the program's key table uses.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
  if (event->keyCode <= 0 || event->keyCode > 255) return EM_FALSE;
  g_page.keys[event->keyCode] = type == EMSCRIPTEN_EVENT_KEYDOWN ? 1 : 0;
  return EM_TRUE;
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
  g_page.context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (g_page.context <= 0) return false;
  emscripten_webgl_make_context_current(g_page.context);
  wm_gl::load();
  return true;
}

void lay_out_picture() {
  emscripten_set_canvas_element_size(kCanvas, settings().width, settings().height);
  const wm_screen::Layout layout = wm_screen::start(
      wm_screen::layout(settings().width, settings().height, settings().aspect, settings().render_scale));
  wm_capture::set_frame_size(layout.screen_width, layout.screen_height);
}

void step_base_clock() {
  if (g_base.StepTimer != nullptr) g_base.StepTimer();
}

}  // namespace

void wm_base::set(const nightjar_base::BASE_TABLE* table) {
  g_base = table != nullptr ? *table : nightjar_base::BASE_TABLE{};
}

const nightjar_base::BASE_TABLE& wm_base::entry_points() { return g_base; }

int32_t wmSetBase(const nightjar_base::BASE_TABLE* base) {
  wm_base::set(base);
  return 0;
}

int32_t wmPreInit(void) {
  settings();
  std::string error;
  if (g_page.gl_library == nullptr) g_page.gl_library = wm_platform::open_gl_library(error);
  g_page.settings_error = wm_capture::no_frame_reason(settings());
  if (!g_page.settings_error.empty()) return 0;
  if (!wm_capture::start(settings(), wm_settings::program_dir(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  g_page.playback = wm_playback::resolve(settings(), wm_capture::active());
  wm_playback::apply_to_clock(g_page.playback);
  return 0;
}

int32_t wmInit(const char* title) {
  if (g_page.context > 0) return wmSetTitle(title);
  if (g_page.gl_library == nullptr && wmPreInit() != 0) return 1;
  if (!create_context()) {
    std::fprintf(stderr, "The page cannot give a WebGL context.\n");
    return 1;
  }
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
  lay_out_picture();
  wmSetTitle(title);
  return 0;
}

int32_t wmDone(void) {
  if (g_page.context > 0) {
    wm_screen::stop();
    emscripten_webgl_destroy_context(g_page.context);
    g_page.context = 0;
    wm_gl::clear();
  }
  return 0;
}

int32_t wmUnLoad(void) {
  wmDone();
  wm_capture::stop();
  wm_playback::release_clock();
  return 0;
}

int32_t wmGetWidth(void) { return wm_screen::current().width > 0 ? wm_screen::current().width : settings().width; }

int32_t wmGetHeight(void) {
  return wm_screen::current().height > 0 ? wm_screen::current().height : settings().height;
}

int32_t wmGetDepth(void) { return 24; }

int32_t wmGetFrequency(void) { return 60; }

uint8_t* wmGetKeyTable(void) { return g_page.keys; }

int32_t wmExitRequest(void) { return wm_exit::requested() ? 1 : 0; }

// What the page may grow to (emscripten's limit), in MB.
int32_t wmGetMemorySize(void) { return 2048; }

int32_t wmDirectRendering(void) { return 1; }

int32_t wmSetTitle(const char* title) {
  emscripten_set_window_title(title != nullptr ? title : "");
  return 0;
}

// The browser shows the frame when the frame callback returns.
int32_t wmUpdate(void) {
  if (g_page.context <= 0) return 1;
  if (!wm_capture::drawing_catch_up()) wm_screen::present();
  wm_capture::before_present();
  step_base_clock();
  wm_capture::after_step();
  return 0;
}

void* wmGetGLHandler(void) { return g_page.gl_library; }

int32_t wmGetNoSound(void) { return settings().nosound != 0 || wm_capture::active() ? 1 : 0; }

int32_t wmGetFullscreen(void) { return 0; }

int32_t wmGetQuality(void) { return settings().quality; }

int32_t wmGetStart(void) { return g_page.playback.start; }

int32_t wmGetLoopStart(void) { return g_page.playback.loop_start; }

int32_t wmGetLoopEnd(void) { return g_page.playback.loop_end; }

int32_t wmGetAVOffset(void) { return g_page.playback.av_offset; }

int32_t wmGetAVSync(void) { return g_page.playback.av_sync; }

const char* wmGetSettingsError(void) { return g_page.settings_error.c_str(); }

int32_t wmCaptureFailed(void) { return wm_capture::failed() ? 1 : 0; }

int32_t MsgBox(const char* text) {
  std::fprintf(stderr, "%s\n", text != nullptr ? text : "");
  return 0;
}
