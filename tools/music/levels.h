// levels — the soundtrack's mastering: DC removal, peak limiting, the final
// level and the fade at the end. Plain arithmetic on the rendered samples,
// the same result on every run.
#pragma once

#include "render.h"

namespace music_levels {

// Removes the DC offset and the inaudible rumble below about 20 Hz that some
// SoundFont samples carry (first-order high-pass).
void remove_dc(music_render::Audio& audio);

// Raises the mix so that all but the loudest 0.1 % of samples lie below
// TARGET_DB, and holds the rest at CEILING_DB with a look-ahead limiter
// (2.9 ms look-ahead, 80 ms release): drum hits no longer set the level of
// the whole piece. Returns the gain applied before limiting.
double limit(music_render::Audio& audio, double target_db, double ceiling_db);

// Multiplies every sample so that the loudest is at PEAK_DB dBFS; returns the
// gain used. A silent sound is left unchanged (gain 1).
double normalise(music_render::Audio& audio, double peak_db);

// A cosine fade over the last SECONDS, so the loop point does not click.
void fade_out(music_render::Audio& audio, double seconds);

}  // namespace music_levels
