// WM module entry points: see wm.h for the module's description.
#include "wm.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base_link.h"
#include "capture.h"
#include "exit_request.h"
#include "keys.h"
#include "platform.h"
#include "playback.h"
#include "screen.h"
#include "settings.h"
#include "wm_gl.h"
#include "wm_state.h"

namespace {

struct WindowState {
  bool sdl_started = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  int32_t colour_bits = 24;
};

WindowState g_wm;

using wm_state::log_line;
using wm_state::settings;
using wm_state::step_base_clock;

bool display_present() { return wm_platform::has_display(); }

// Capture mode renders without a window when asked to, or when there is no
// display to open one on.
bool offscreen() {
  if (!wm_capture::active()) return false;
  return settings().offscreen == 1 || (settings().offscreen < 0 && !display_present());
}

// A real-time run shows its frames: it needs a window on a display. False,
// with the reason on stderr, when it cannot have one.
bool real_time_can_show() {
  if (wm_capture::active()) return true;
  if (settings().offscreen == 1) {
    std::fprintf(stderr,
                 "offscreen = 1 needs capture mode: playing in real time needs a window (set capture_dir to "
                 "record frames without one)\n");
    return false;
  }
  if (display_present()) return true;
  std::fprintf(stderr,
               "No display to play on (DISPLAY and WAYLAND_DISPLAY are not set): playing in real time needs a "
               "window. Run under a display (xvfb-run), or set capture_dir to record frames without one.\n");
  return false;
}

// A display server under load can refuse a connection for a moment: a few
// tries, a little further apart each time (under 2 s in all), before the
// run gives up on video.
bool init_sdl_video() {
  constexpr int TRIES = 5;
  for (int attempt = 1;; ++attempt) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    if (attempt == TRIES || offscreen()) return false;
    SDL_Delay(150 * attempt);
  }
}

bool start_sdl_video() {
  if (g_wm.sdl_started) return true;
  // Our own SIGINT/SIGTERM handlers stay in place (exit_request.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Full screen covers the desktop at its own mode: switching to another
  // window leaves ours as it is, with its context.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Windows: window sizes in points, the drawable in the screen's pixels.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
  // SDL's offscreen driver draws into an EGL pbuffer and needs no display
  // server; naming it keeps SDL from probing (and warning about) the others.
  if (offscreen()) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else {
    // Held to the driver of the display we were given (SDL_VIDEODRIVER in
    // the environment still wins): left to probe, SDL falls through to its
    // offscreen driver when the display refuses a connection, and the run
    // goes on without a window, warning about Wayland on the way.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (const char* driver = wm_platform::display_video_driver()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  }
  if (!init_sdl_video()) {
    std::fprintf(stderr, "Video cannot be started: %s\n", SDL_GetError());
    return false;
  }
  g_wm.sdl_started = true;
  return true;
}

void request_gl_attributes(int depth_bits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Opens window and context with the given depth buffer; false when either
// fails (nothing is left open then).
bool open_window(const char* title, int depth_bits) {
  request_gl_attributes(depth_bits);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings().width, settings().height};
  if (settings().fullscreen != 0 && !offscreen()) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made over the whole desktop from the start: without a window manager
    // to carry out the full-screen request the window still covers it.
    SDL_GetDisplayBounds(0, &place);
  }
  g_wm.window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
  if (g_wm.window == nullptr) return false;
  g_wm.context = SDL_GL_CreateContext(g_wm.window);
  if (g_wm.context != nullptr && SDL_GL_MakeCurrent(g_wm.window, g_wm.context) == 0) {
    wm_gl::load();
    return true;
  }
  if (g_wm.context != nullptr) SDL_GL_DeleteContext(g_wm.context);
  g_wm.context = nullptr;
  SDL_DestroyWindow(g_wm.window);
  g_wm.window = nullptr;
  return false;
}

void read_context_facts() {
  int r = 0, g = 0, b = 0, a = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &a);
  g_wm.colour_bits = r + g + b + a >= 32 ? 32 : 24;
}

wm_screen::Layout wanted_layout(int32_t screen_width, int32_t screen_height) {
  return wm_screen::layout(screen_width, screen_height, settings().aspect, settings().render_scale);
}

// The size the program draws at; before the window opens, the one the
// settings' window size would give.
wm_screen::Layout program_layout() {
  if (g_wm.window != nullptr) return wm_screen::current();
  return wanted_layout(settings().width, settings().height);
}

// Lays the picture out in the drawable as it is now; the program draws at
// the new size from the next frame on.
void lay_out_picture() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_wm.window, &w, &h);
  if (w <= 0 || h <= 0) return;  // minimised: keep the last layout
  const wm_screen::Layout wanted = wanted_layout(w, h);
  // Against what was asked for last, not what is in effect: after a fallback
  // the two differ, and the same size would be laid out again at every event.
  if (wanted == wm_screen::wanted()) return;
  const wm_screen::Layout layout = wm_screen::start(wanted);
  wm_capture::set_frame_size(layout.screen_width, layout.screen_height);
  int points_w = 0, points_h = 0;
  SDL_GetWindowSize(g_wm.window, &points_w, &points_h);
  log_line("[wm] Window " + std::to_string(points_w) + "x" + std::to_string(points_h) + " (" + std::to_string(w) +
           "x" + std::to_string(h) + " pixels), " + wm_screen::describe(layout));
}

void handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      wm_exit::request();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) wm_exit::request();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) lay_out_picture();
      // Keys released while another window has the focus never reach us.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) wm_keys::clear();
      break;
    case SDL_KEYDOWN:
      wm_keys::key_down(event.key.keysym.sym);
      break;
    case SDL_KEYUP:
      wm_keys::key_up(event.key.keysym.sym);
      break;
    default:
      break;
  }
}

void handle_events() {
  if (!g_wm.sdl_started) return;
  wm_keys::begin_batch();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle_event(event);
}

// The benchmark's closing message reports a result; every other message
// the program shows is a failure. The entry point takes the text alone, so
// the text tells which it is.
Uint32 message_box_icon(const char* text) {
  constexpr std::string_view RESULTS = "Results: ";
  return std::string_view(text).substr(0, RESULTS.size()) == RESULTS ? SDL_MESSAGEBOX_INFORMATION
                                                                      : SDL_MESSAGEBOX_ERROR;
}

bool may_show_message_box() {
  return display_present() && !offscreen() && std::getenv("CI") == nullptr && settings().batch == 0;
}

}  // namespace

int32_t wmPreInit(void) {
  wm_state::load_settings();
  wm_exit::install_signal_handlers();
  void*& gl_library = wm_state::shared().gl_library;
  std::string error;
  if (gl_library == nullptr) gl_library = wm_platform::open_gl_library(error);
  if (gl_library == nullptr) {
    std::fprintf(stderr, "%s cannot be opened: %s\n", wm_platform::gl_library_name(), error.c_str());
    return 1;
  }
  return wm_state::start_playback();
}

int32_t wmInit(const char* title) {
  if (g_wm.window != nullptr) return wmSetTitle(title);
  if (wm_state::shared().gl_library == nullptr && wmPreInit() != 0) return 1;
  if (!real_time_can_show() || !start_sdl_video()) return 1;
  if (title == nullptr) title = "";
  if (!open_window(title, 24) && !open_window(title, 16)) {
    std::fprintf(stderr, "The window cannot be opened: %s\n", SDL_GetError());
    return 1;
  }
  // A capture runs on its own clock: waiting for the display gains nothing.
  SDL_GL_SetSwapInterval(settings().vsync != 0 && !wm_capture::active() ? 1 : 0);
  if (settings().fullscreen != 0 && !offscreen()) SDL_ShowCursor(SDL_DISABLE);
  read_context_facts();
  lay_out_picture();
  wm_keys::clear();
  return 0;
}

int32_t wmDone(void) {
  if (g_wm.context != nullptr) {
    wm_screen::stop();
    SDL_GL_MakeCurrent(g_wm.window, nullptr);
    SDL_GL_DeleteContext(g_wm.context);
    g_wm.context = nullptr;
    wm_gl::clear();
  }
  if (g_wm.window != nullptr) {
    SDL_DestroyWindow(g_wm.window);
    g_wm.window = nullptr;
  }
  return 0;
}

int32_t wmUnLoad(void) {
  wmDone();
  wm_state::stop_playback();
  if (g_wm.sdl_started) {
    SDL_Quit();
    g_wm.sdl_started = false;
  }
  void*& gl_library = wm_state::shared().gl_library;
  if (gl_library != nullptr) {
    wm_platform::close_gl_library(gl_library);
    gl_library = nullptr;
  }
  wm_exit::restore_signal_handlers();
  wm_exit::clear();
  wm_keys::clear();
  return 0;
}

int32_t wmGetWidth(void) { return program_layout().width; }

int32_t wmGetHeight(void) { return program_layout().height; }

int32_t wmGetDepth(void) { return g_wm.colour_bits; }

int32_t wmGetFrequency(void) {
  SDL_DisplayMode mode{};
  if (g_wm.window == nullptr) return 60;
  int display = SDL_GetWindowDisplayIndex(g_wm.window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
  return mode.refresh_rate;
}

uint8_t* wmGetKeyTable(void) { return wm_keys::table(); }

int32_t wmGetMemorySize(void) { return SDL_GetSystemRAM(); }

int32_t wmSetTitle(const char* title) {
  if (g_wm.window == nullptr) return 1;
  SDL_SetWindowTitle(g_wm.window, title != nullptr ? title : "");
  return 0;
}

int32_t wmUpdate(void) {
  if (g_wm.window == nullptr) {
    handle_events();
    return 1;
  }
  if (!wm_capture::drawing_catch_up()) wm_screen::present();
  wm_capture::before_present();
  SDL_GL_SwapWindow(g_wm.window);
  handle_events();
  step_base_clock();
  wm_capture::after_step();
  return 0;
}

int32_t wmGetFullscreen(void) { return settings().fullscreen; }

int32_t MsgBox(const char* text) {
  if (text == nullptr) text = "";
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  if (may_show_message_box())
    SDL_ShowSimpleMessageBox(message_box_icon(text), wm_state::kMessageTitle, text, g_wm.window);
  return 0;
}
