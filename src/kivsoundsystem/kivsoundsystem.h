// kivsoundsystem — the music player: the soundtrack decoded whole by the
// Vorbis module, uploaded into one OpenAL buffer and played by one looping
// source. With the window-manager module's no-sound setting, or when no
// OpenAL device opens, sound stays off and every operation but
// SSMUSICLENGTH does nothing. SSDONE is registered in exit slot 8
// ("Uninit sound system ...").
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <string_view>

namespace kivsoundsystem {

// Tried first: the device the program was written for ("DirectSound" on
// Windows; on Linux a specifier that sets the mixing rate). Implementations
// that do not know it get the default device instead.
extern const char* const DEVICE_SPECIFIER;
// Context attributes: the early interface's mixing-frequency attribute (256)
// and the current one (ALC_FREQUENCY), both 44100 Hz; each implementation
// ignores the one it does not know.
extern const ALCint ALATTRIBS[5];
extern const ALfloat LPOS[3];  // listener position
extern const ALfloat LVEL[3];  // listener velocity
extern const ALfloat LORI[6];  // listener orientation: at, up

// Opens the device and context once: 0, or the device error when no device
// opens. Does nothing (0) with the no-sound setting.
int32_t SSINIT();
// Initialises sound if needed and loads the soundtrack into the buffer.
// With sound on, a file that does not decode ends the program ("Music not
// found. "), a failed upload too ("Not enough memory for music playing.").
void SSLOAD(std::string_view NAME);
// Starts looping playback with a new source: from the window-manager
// module's start time, over its loop when one is set (sample-exact, with
// AL_SOFT_loop_points). Right after, the clock goes back by the output
// latency that OpenAL reports (AL_SOFT_source_latency) and by av_offset, so
// the picture waits for the sound.
void SSPLAY();
// Once a frame: where OpenAL reports its latency, compares the clock with
// what is heard (less av_offset) and, when they are more than a frame
// apart, moves the clock towards it by at most a tenth of a frame per frame.
// Nothing without sound (and so in capture mode) or without the report;
// with av_sync = 0 it only measures. SSSTOP logs the result with -v.
void SSSYNC();
void SSSTOP();
// Releases source, buffer, context and device; safe to call again.
void SSDONE();
// The decoded soundtrack's length in milliseconds, counted as 44100 Hz
// 16-bit stereo (176.4 bytes a millisecond), whether sound is on or not.
int32_t SSMUSICLENGTH(std::string_view NAME);

// Milliseconds of SIZE bytes of 44100 Hz 16-bit stereo sound, truncated.
int32_t bytes_to_ms(int32_t SIZE);
// Sound output is initialised and in use.
bool sound_is_on();

// Start-up hook: registers "Uninit sound system ..." (exit 8).
void startup();

}  // namespace kivsoundsystem
