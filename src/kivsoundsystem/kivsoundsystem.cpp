#include "kivsoundsystem/kivsoundsystem.h"

#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// emscripten's OpenAL has neither the extension header nor the extensions;
// both are asked for at run time, so only their names are needed here.
#define AL_LOOP_POINTS_SOFT 0x2015
#define AL_SEC_OFFSET_LATENCY_SOFT 0x1201
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "al/al.h"
#include "kivsoundsystem/vorbis.h"
#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

namespace kivsoundsystem {

#ifdef _WIN32
const char* const DEVICE_SPECIFIER = "DirectSound";
#else
const char* const DEVICE_SPECIFIER = "'((sampling-rate 44100))";
#endif
const ALCint ALATTRIBS[5] = {256, 44100, ALC_FREQUENCY, 44100, 0};
const ALfloat LPOS[3] = {0.0f, 0.0f, 0.0f};
const ALfloat LVEL[3] = {0.0f, 0.0f, 0.0f};
const ALfloat LORI[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};

namespace {

bool SOUNDISNEEDED = false;
ALCdevice* DEVICE = nullptr;
ALCcontext* CONTEXT = nullptr;
ALuint BUFFER = 0;
ALuint SOURCE = 0;
vorbis::POGGFILE OGG = nullptr;

// ---- rehearsal, and the clock on what is heard ----------------------------------

using ALGETSOURCEDVSOFT_PROC = void (*)(ALuint source, ALenum param, ALdouble* values);
using ALBUFFERIV_PROC = void (*)(ALuint buffer, ALenum param, const ALint* values);
using SyncClock = std::chrono::steady_clock;

// The clock against the playback position. Where OpenAL reports its output
// latency (AL_SOFT_source_latency), what is heard now is the source's offset
// minus that latency; the clock should read that, less av_offset.
struct ClockSync {
  ALGETSOURCEDVSOFT_PROC get_sourcedv = nullptr;  // null: nothing to measure
  bool follow = false;                            // correct the clock, not just measure
  bool correcting = false;
  int32_t loop_start = -1, loop_end = -1;  // ms, -1: no loop
  bool loop_refused = false;               // the clock loops, the music cannot
  double av_offset_ms = 0;
  double latency_ms = 0;
  double offset_ms = 0;  // clock minus playback at the last frame
  double largest_offset_ms = 0;
  double largest_correction_ms = 0;  // the largest error a correction started from
  bool reported = false;
  bool have_frame = false;
  SyncClock::time_point last_frame{};
};

ClockSync SYNC;

constexpr double kMaxSlew = 0.1;  // a correction changes the clock's pace by at most 10 %

// Sample frames of the 44100 Hz soundtrack in `ms`.
ALint sample_frames(int32_t ms) { return static_cast<ALint>(int64_t{ms} * 441 / 10); }

bool extension(const char* name) {
  return al::ALISEXTENSIONPRESENT != nullptr && al::ALISEXTENSIONPRESENT(name) == AL_TRUE;
}

template <class Proc>
Proc al_proc(const char* name) {
  return al::ALGETPROCADDRESS != nullptr ? reinterpret_cast<Proc>(al::ALGETPROCADDRESS(name)) : nullptr;
}

std::string ms_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// The buffer loops over the stretch itself (AL_SOFT_loop_points), sample
// for sample, so the seam has neither a gap nor a click. Set before the
// buffer is attached to the source.
void set_loop_points() {
  int32_t start = 0, end = 0;
  if (!kivutils::play_loop(start, end)) return;
  auto buffer_iv = al_proc<ALBUFFERIV_PROC>("alBufferiv");
  if (!extension("AL_SOFT_loop_points") || buffer_iv == nullptr) {
    logger::LOG("[al] no AL_SOFT_loop_points: the music does not loop with the picture");
    SYNC.loop_refused = true;
    return;
  }
  const ALint points[2] = {sample_frames(start), sample_frames(end)};
  al::ALGETERROR();
  buffer_iv(BUFFER, AL_LOOP_POINTS_SOFT, points);
  if (al::ALGETERROR() != AL_NO_ERROR) {
    logger::LOG("[al] the loop lies outside the music: the music does not loop with the picture");
    SYNC.loop_refused = true;
    return;
  }
  SYNC.loop_start = start;
  SYNC.loop_end = end;
}

// After the play: the clock was reset to the start as the music began; it
// goes back by the output latency (the start is heard that much later) and
// by av_offset. Where the clock loops and the music cannot, the two part at
// every seam: following the music would pull the clock for ever.
void start_clock_sync() {
  SYNC.av_offset_ms = kivutils::av_offset();
  SYNC.get_sourcedv =
      extension("AL_SOFT_source_latency") ? al_proc<ALGETSOURCEDVSOFT_PROC>("alGetSourcedvSOFT") : nullptr;
  SYNC.follow = SYNC.get_sourcedv != nullptr && kivutils::av_sync() && !SYNC.loop_refused;
  if (SYNC.get_sourcedv != nullptr) {
    ALdouble values[2] = {0, 0};
    SYNC.get_sourcedv(SOURCE, AL_SEC_OFFSET_LATENCY_SOFT, values);
    SYNC.latency_ms = values[1] * 1000.0;
    const char* how = SYNC.follow           ? ": the clock follows what is heard"
                      : SYNC.loop_refused ? ", measured only (the music does not loop)"
                                          : ", measured only (av_sync = 0)";
    logger::LOG("[al] output latency " + ms_text(SYNC.latency_ms) + how);
  } else {
    logger::LOG("[al] the output reports no latency: the clock runs free");
  }
  const double delay_ms = SYNC.av_offset_ms + (SYNC.follow ? SYNC.latency_ms : 0);
  if (delay_ms != 0 && kivutils::SHIFTTIMER != nullptr)
    kivutils::SHIFTTIMER(static_cast<int32_t>(std::lround(-delay_ms * 1000)));
}

// `ms` folded into -length/2 .. length/2 of the loop: across the seam the
// clock and the music may stand on either side of it.
double across_the_loop(double ms) {
  const double length = SYNC.loop_end - SYNC.loop_start;
  if (SYNC.loop_start < 0) return ms;
  return ms - length * std::floor(ms / length + 0.5);
}

// Milliseconds of the soundtrack heard now.
double heard_ms() {
  ALdouble values[2] = {0, 0};
  SYNC.get_sourcedv(SOURCE, AL_SEC_OFFSET_LATENCY_SOFT, values);
  double position = values[0] * 1000.0;
  double heard = position - values[1] * 1000.0;
  // Just after the seam the source is back at the loop's start while the
  // output still holds the end of the previous pass.
  if (SYNC.loop_start >= 0 && position >= SYNC.loop_start && heard < SYNC.loop_start)
    heard += SYNC.loop_end - SYNC.loop_start;
  return heard;
}

bool no_sound_setting() {
  return kivutils::WMGETNOSOUND != nullptr && kivutils::WMGETNOSOUND() == 1;
}

// Which output plays the music, for a user whose sound stays silent.
void log_device(ALCdevice* device, const char* how) {
  const ALCchar* name = al::ALCGETSTRING != nullptr ? al::ALCGETSTRING(device, ALC_DEVICE_SPECIFIER) : nullptr;
  logger::LOG(std::string("[al] output device: ") + (name != nullptr ? name : "?") + how);
}

ALCdevice* open_device() {
  ALCdevice* device = al::ALCOPENDEVICE(DEVICE_SPECIFIER);
  if (device != nullptr) {
    log_device(device, "");
    return device;
  }
  al::ALCGETERROR(nullptr);  // the refusal above is not the answer we report
  device = al::ALCOPENDEVICE(nullptr);
  if (device != nullptr) log_device(device, " (the default: no device is named as asked)");
  return device;
}

void place_listener() {
  al::ALLISTENERF(AL_GAIN, 1.0f);
  al::ALLISTENERFV(AL_POSITION, LPOS);
  al::ALLISTENERFV(AL_VELOCITY, LVEL);
  al::ALLISTENERFV(AL_ORIENTATION, LORI);
}

}  // namespace

int32_t SSINIT() {
  if (no_sound_setting()) return 0;
  if (SOUNDISNEEDED) return 0;
  DEVICE = open_device();
  if (DEVICE == nullptr) return al::ALCGETERROR(nullptr);
  CONTEXT = al::ALCCREATECONTEXT(DEVICE, ALATTRIBS);
  if (CONTEXT == nullptr) {
    // Without a context every later call would fail; play silent instead.
    ALCenum error = al::ALCGETERROR(DEVICE);
    al::ALCCLOSEDEVICE(DEVICE);
    DEVICE = nullptr;
    return error != ALC_NO_ERROR ? error : ALC_INVALID_CONTEXT;
  }
  al::ALCMAKECONTEXTCURRENT(CONTEXT);
  place_listener();
  SOUNDISNEEDED = true;
  return 0;
}

void SSLOAD(std::string_view NAME) {
  if (const int32_t error = SSINIT(); error != 0) {
    SOUNDISNEEDED = false;
    // Not fatal (the demo plays on without music), but never silent.
    logger::LOG("[al] no sound output could be opened (OpenAL error " + kivutils::int_to_str(error) +
                "): playing without music.");
  }
  if (!SOUNDISNEEDED) return;
  OGG = vorbis::OGGLOAD(NAME);
  if (OGG == nullptr) kivutils::MSGBOX("Music not found. ");
  al::ALGETERROR();  // start from a clean error state
  al::ALGENBUFFERS(1, &BUFFER);
  al::ALBUFFERDATA(BUFFER, AL_FORMAT_STEREO16, OGG->BUFFER, OGG->SIZE, OGG->RATE);
  if (al::ALGETERROR() != AL_NO_ERROR) kivutils::MSGBOX("Not enough memory for music playing.");
  // OpenAL holds its own copy now.
  vorbis::OGGFREE(OGG);
  OGG = nullptr;
}

void SSPLAY() {
  if (!SOUNDISNEEDED) return;
  SYNC = ClockSync{};
  set_loop_points();
  al::ALGENSOURCES(1, &SOURCE);
  al::ALSOURCEF(SOURCE, AL_PITCH, 1.0f);
  al::ALSOURCEF(SOURCE, AL_GAIN, 1.0f);
  al::ALSOURCEI(SOURCE, AL_LOOPING, AL_TRUE);
  al::ALSOURCEI(SOURCE, AL_BUFFER, static_cast<ALint>(BUFFER));
  // The whole soundtrack is one buffer: starting later is an exact seek.
  if (kivutils::play_start() > 0) al::ALSOURCEI(SOURCE, AL_SAMPLE_OFFSET, sample_frames(kivutils::play_start()));
  al::ALSOURCEPLAY(SOURCE);
  start_clock_sync();
}

void SSSYNC() {
  if (!SOUNDISNEEDED || SOURCE == 0 || SYNC.get_sourcedv == nullptr || kivutils::GETTIME == nullptr) return;
  const SyncClock::time_point now = SyncClock::now();
  const double frame_ms =
      SYNC.have_frame ? std::chrono::duration<double, std::milli>(now - SYNC.last_frame).count() : 0;
  SYNC.have_frame = true;
  SYNC.last_frame = now;
  const double error = across_the_loop(heard_ms() - SYNC.av_offset_ms - kivutils::GETTIME());
  SYNC.offset_ms = -error;
  SYNC.largest_offset_ms = std::max(SYNC.largest_offset_ms, std::abs(error));
  if (!SYNC.follow || frame_ms <= 0) return;
  // Drift beyond one frame is taken back smoothly, a little every frame.
  if (!SYNC.correcting && std::abs(error) > frame_ms) {
    SYNC.correcting = true;
    SYNC.largest_correction_ms = std::max(SYNC.largest_correction_ms, std::abs(error));
  }
  if (SYNC.correcting && std::abs(error) <= 1.0) SYNC.correcting = false;
  if (!SYNC.correcting || kivutils::SHIFTTIMER == nullptr) return;
  const double step = std::clamp(error, -kMaxSlew * frame_ms, kMaxSlew * frame_ms);
  kivutils::SHIFTTIMER(static_cast<int32_t>(std::lround(step * 1000)));
}

void SSSTOP() {
  if (!SOUNDISNEEDED || SOURCE == 0) return;
  al::ALSOURCESTOP(SOURCE);
  if (SYNC.get_sourcedv == nullptr || SYNC.reported) return;
  SYNC.reported = true;
  logger::LOG("[al] clock - playback: " + ms_text(SYNC.offset_ms) + " at the end, largest " +
              ms_text(SYNC.largest_offset_ms) + "; largest correction " + ms_text(SYNC.largest_correction_ms) +
              "; output latency " + ms_text(SYNC.latency_ms));
}

void SSDONE() {
  if (!SOUNDISNEEDED || al::ALCGETCURRENTCONTEXT == nullptr) return;
  if (al::ALCGETCURRENTCONTEXT() == nullptr) return;
  SSSTOP();
  // A buffer still attached to a source cannot be deleted: the source goes
  // first.
  if (SOURCE != 0) al::ALDELETESOURCES(1, &SOURCE);
  SOURCE = 0;
  al::ALDELETEBUFFERS(1, &BUFFER);
  BUFFER = 0;
  al::ALCMAKECONTEXTCURRENT(nullptr);
  al::ALCDESTROYCONTEXT(CONTEXT);
  CONTEXT = nullptr;
  al::ALCCLOSEDEVICE(DEVICE);
  DEVICE = nullptr;
}

int32_t bytes_to_ms(int32_t SIZE) {
  // SIZE / 176.4 in whole numbers, so that 882 bytes are exactly 5 ms.
  return static_cast<int32_t>(int64_t{SIZE} * 10 / 1764);
}

int32_t SSMUSICLENGTH(std::string_view NAME) { return bytes_to_ms(vorbis::OGGSIZE(NAME)); }

bool sound_is_on() { return SOUNDISNEEDED; }

void startup() {
  kivutils::REGISTEREXITPROC("Uninit sound system ...", kivutils::SYS_SOUND, SSDONE);
}

}  // namespace kivsoundsystem
