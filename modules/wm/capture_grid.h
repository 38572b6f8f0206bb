// capture_grid — the frames of a stepped-clock capture: frame k of the grid
// is shown at floor(k * 1000 / fps) ms of demo time. Shared by the capture
// and by the tool the capture scripts ask for their ranges, so both pick the
// same frames.
#pragma once

#include <cstdint>

namespace capture_grid {

// Demo time (ms) frame k is shown at.
constexpr int64_t frame_time(int64_t frame, int32_t fps) { return frame * 1000 / fps; }

// Frames from the clock's origin to the first one at or past `ms`: frame k
// is at or past ms exactly when k >= ms * fps / 1000.
constexpr int64_t frames_before(int64_t ms, int32_t fps) { return (ms * fps + 999) / 1000; }

// The frame on screen at `ms`: the last one shown at or before it.
constexpr int64_t frame_shown_at(int64_t ms, int32_t fps) { return frames_before(ms + 1, fps) - 1; }

}  // namespace capture_grid
