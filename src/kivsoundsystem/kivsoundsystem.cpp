#include "kivsoundsystem/kivsoundsystem.h"

#include "al/al.h"
#include "kivsoundsystem/vorbis.h"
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

bool no_sound_setting() {
  return kivutils::WMGETNOSOUND != nullptr && kivutils::WMGETNOSOUND() == 1;
}

ALCdevice* open_device() {
  ALCdevice* device = al::ALCOPENDEVICE(DEVICE_SPECIFIER);
  if (device != nullptr) return device;
  al::ALCGETERROR(nullptr);  // the refusal above is not the answer we report
  return al::ALCOPENDEVICE(nullptr);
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
  if (SSINIT() != 0) SOUNDISNEEDED = false;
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
  al::ALGENSOURCES(1, &SOURCE);
  al::ALSOURCEF(SOURCE, AL_PITCH, 1.0f);
  al::ALSOURCEF(SOURCE, AL_GAIN, 1.0f);
  al::ALSOURCEI(SOURCE, AL_LOOPING, AL_TRUE);
  al::ALSOURCEI(SOURCE, AL_BUFFER, static_cast<ALint>(BUFFER));
  al::ALSOURCEPLAY(SOURCE);
}

void SSSTOP() {
  if (!SOUNDISNEEDED || SOURCE == 0) return;
  al::ALSOURCESTOP(SOURCE);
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
