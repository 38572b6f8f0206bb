#include "playback.h"

#include <cstdio>

#include "base_link.h"

namespace wm_playback {
namespace {

bool g_applied = false;

void set_clock(int32_t reset_ms, int32_t loop_start, int32_t loop_end) {
  const nightjar_base::BASE_TABLE& base = wm_base::entry_points();
  if (base.SetResetTime != nullptr) base.SetResetTime(reset_ms);
  if (base.SetLoop != nullptr) base.SetLoop(loop_start, loop_end);
}

}  // namespace

Playback resolve(const wm_settings::Settings& s, bool capturing) {
  Playback p;
  p.av_offset = s.av_offset;
  p.av_sync = s.av_sync;
  if (capturing) return p;
  const bool any_loop = s.loop_start >= 0 || s.loop_end >= 0;
  if (s.loop_start >= 0 && s.loop_end > s.loop_start) {
    p.loop_start = s.loop_start;
    p.loop_end = s.loop_end;
  } else if (any_loop) {
    std::fprintf(stderr, "No loop: loop_start and loop_end must both be set, loop_start before loop_end\n");
  }
  p.start = s.start >= 0 ? s.start : (p.loop_start >= 0 ? p.loop_start : 0);
  if (p.loop_start >= 0 && p.start >= p.loop_end) {
    std::fprintf(stderr, "No loop: start (%d ms) lies past loop_end (%d ms)\n", p.start, p.loop_end);
    p.loop_start = p.loop_end = -1;
  }
  return p;
}

void apply_to_clock(const Playback& p) {
  if (p.start == 0 && p.loop_start < 0) return;
  set_clock(p.start, p.loop_start, p.loop_end);
  g_applied = true;
}

void release_clock() {
  if (!g_applied) return;
  set_clock(0, 0, 0);
  g_applied = false;
}

}  // namespace wm_playback
