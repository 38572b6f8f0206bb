/*
 * Holds the window-manager state every front end shares, and a copy of the Base module's
 * entry-point table, in file-local globals that the exported getters read. Settings are read on
 * the first settings() call. start_playback checks that a capture would write a frame, starts
 * capture mode, resolves the playback and hands it to the Base clock; stop_playback undoes those
 * steps. Until wmSetBase hands over a table, log_line and step_base_clock do nothing.
 */
#include "wm_state.h"

#include <cstdio>

#include "base_link.h"
#include "capture.h"
#include "exit_request.h"
#include "wm.h"

namespace {

wm_state::Shared g_shared;
nightjar_base::BASE_TABLE g_base;

}  // namespace

namespace wm_state {

Shared& shared() { return g_shared; }

void load_settings() {
  g_shared.settings = wm_settings::load(wm_settings::default_path());
  g_shared.settings_loaded = true;
}

const wm_settings::Settings& settings() {
  if (!g_shared.settings_loaded) load_settings();
  return g_shared.settings;
}

int32_t start_playback() {
  // A non-empty reason still returns 0: the run is refused through wmGetSettingsError, not through
  // this result.
  g_shared.settings_error = wm_capture::no_frame_reason(settings());
  if (!g_shared.settings_error.empty()) return 0;
  std::string error;
  if (!wm_capture::start(settings(), wm_settings::program_dir(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Resolved only after capture has started, because the playback depends on whether capture is
  // active.
  g_shared.playback = wm_playback::resolve(settings(), wm_capture::active());
  wm_playback::apply_to_clock(g_shared.playback);
  return 0;
}

void stop_playback() {
  wm_capture::stop();
  wm_playback::release_clock();
  g_shared.playback = {};
  g_shared.settings_error.clear();
}

void log_line(const std::string& text) {
  if (g_base.dbgLog != nullptr) g_base.dbgLog(text.c_str());
}

void step_base_clock() {
  if (g_base.StepTimer != nullptr) g_base.StepTimer();
}

}  // namespace wm_state

void wm_base::set(const nightjar_base::BASE_TABLE* table) {
  // The table is copied by value, so the caller's table need not outlive this call; null clears
  // every entry.
  g_base = table != nullptr ? *table : nightjar_base::BASE_TABLE{};
  wm_settings::log_warnings_to(g_base.dbgLog);
}

const nightjar_base::BASE_TABLE& wm_base::entry_points() { return g_base; }

int32_t wmSetBase(const nightjar_base::BASE_TABLE* base) {
  wm_base::set(base);
  return 0;
}

int32_t wmExitRequest(void) { return wm_exit::requested() ? 1 : 0; }

int32_t wmDirectRendering(void) { return 1; }

void* wmGetGLHandler(void) { return g_shared.gl_library; }

int32_t wmGetNoSound(void) { return wm_state::settings().nosound != 0 || wm_capture::active() ? 1 : 0; }

int32_t wmGetQuality(void) { return wm_state::settings().quality; }

int32_t wmGetStart(void) { return g_shared.playback.start; }

int32_t wmGetLoopStart(void) { return g_shared.playback.loop_start; }

int32_t wmGetLoopEnd(void) { return g_shared.playback.loop_end; }

int32_t wmGetAVOffset(void) { return g_shared.playback.av_offset; }

int32_t wmGetAVSync(void) { return g_shared.playback.av_sync; }

const char* wmGetSettingsError(void) { return g_shared.settings_error.c_str(); }

int32_t wmCaptureFailed(void) { return wm_capture::failed() ? 1 : 0; }
