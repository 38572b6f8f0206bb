// al — binding of the OpenAL library, opened at run time through the Base
// module as "OpenAL32" (start slot 6 "OpenAL ...", exit slot 6 "Uninit
// OpenAL ..."). The program never links OpenAL: every entry point lives in a
// function variable named like it in upper case (ALCOPENDEVICE for
// "alcOpenDevice"), null until bound.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstddef>
#include <string>

// Entry points of the OpenAL 1.0 interface that current headers no longer
// declare, declared here only so that the list can name their types. They
// are bound for completeness and never called.
extern "C" {
void alHint(ALenum target, ALenum mode);
ALsizei alGenEnvironmentIASIG(ALsizei n, ALuint* environments);
void alDeleteEnvironmentIASIG(ALsizei n, ALuint* environments);
ALboolean alIsEnvironmentIASIG(ALuint environment);
void alEnvironmentiIASIG(ALuint environment, ALenum param, ALint value);
void alEnvironmentfIASIG(ALuint environment, ALenum param, ALfloat value);
void alQueuei(ALuint source, ALenum param, ALint value);
}

// Every OpenAL entry point in binding order, in the shape of the GL list:
// X(name, VARIABLE, used, platform). `used` marks the ones the program calls
// (a library that lacks one is reported at start-up); `platform` is W for
// the ones the Windows build binds too, L for the Linux build only (the
// OpenAL 1.0 leftovers and a few 1.1 getters Windows' list never had).
#define NJ_AL_ENTRY_POINTS(X) \
  X(alEnable, ALENABLE, 0, W)                                 \
  X(alDisable, ALDISABLE, 0, W)                               \
  X(alIsEnabled, ALISENABLED, 0, W)                           \
  X(alHint, ALHINT, 0, L)                                     \
  X(alGetBooleanv, ALGETBOOLEANV, 0, W)                       \
  X(alGetIntegerv, ALGETINTEGERV, 0, W)                       \
  X(alGetFloatv, ALGETFLOATV, 0, W)                           \
  X(alGetDoublev, ALGETDOUBLEV, 0, W)                         \
  X(alGetString, ALGETSTRING, 0, W)                           \
  X(alGetBoolean, ALGETBOOLEAN, 0, W)                         \
  X(alGetInteger, ALGETINTEGER, 0, W)                         \
  X(alGetFloat, ALGETFLOAT, 0, W)                             \
  X(alGetDouble, ALGETDOUBLE, 0, W)                           \
  X(alGetError, ALGETERROR, 1, W)                             \
  X(alIsExtensionPresent, ALISEXTENSIONPRESENT, 0, W)         \
  X(alGetProcAddress, ALGETPROCADDRESS, 0, W)                 \
  X(alGetEnumValue, ALGETENUMVALUE, 0, W)                     \
  X(alListenerf, ALLISTENERF, 1, W)                           \
  X(alListeneri, ALLISTENERI, 0, W)                           \
  X(alListener3f, ALLISTENER3F, 0, W)                         \
  X(alListenerfv, ALLISTENERFV, 1, W)                         \
  X(alGetListeneri, ALGETLISTENERI, 0, W)                     \
  X(alGetListenerf, ALGETLISTENERF, 0, W)                     \
  X(alGetListeneriv, ALGETLISTENERIV, 0, L)                   \
  X(alGetListenerfv, ALGETLISTENERFV, 0, W)                   \
  X(alGetListener3f, ALGETLISTENER3F, 0, W)                   \
  X(alGenSources, ALGENSOURCES, 1, W)                         \
  X(alDeleteSources, ALDELETESOURCES, 1, W)                   \
  X(alIsSource, ALISSOURCE, 0, W)                             \
  X(alSourcei, ALSOURCEI, 1, W)                               \
  X(alSourcef, ALSOURCEF, 1, W)                               \
  X(alSource3f, ALSOURCE3F, 0, W)                             \
  X(alSourcefv, ALSOURCEFV, 0, W)                             \
  X(alGetSourcei, ALGETSOURCEI, 0, W)                         \
  X(alGetSourceiv, ALGETSOURCEIV, 0, L)                       \
  X(alGetSourcef, ALGETSOURCEF, 0, W)                         \
  X(alGetSourcefv, ALGETSOURCEFV, 0, W)                       \
  X(alSourcePlayv, ALSOURCEPLAYV, 0, W)                       \
  X(alSourceStopv, ALSOURCESTOPV, 0, W)                       \
  X(alSourceRewindv, ALSOURCEREWINDV, 0, W)                   \
  X(alSourcePausev, ALSOURCEPAUSEV, 0, W)                     \
  X(alSourcePlay, ALSOURCEPLAY, 1, W)                         \
  X(alSourcePause, ALSOURCEPAUSE, 0, W)                       \
  X(alSourceRewind, ALSOURCEREWIND, 0, W)                     \
  X(alSourceStop, ALSOURCESTOP, 1, W)                         \
  X(alGenBuffers, ALGENBUFFERS, 1, W)                         \
  X(alDeleteBuffers, ALDELETEBUFFERS, 1, W)                   \
  X(alIsBuffer, ALISBUFFER, 0, W)                             \
  X(alBufferData, ALBUFFERDATA, 1, W)                         \
  X(alGetBufferi, ALGETBUFFERI, 0, W)                         \
  X(alGetBufferf, ALGETBUFFERF, 0, W)                         \
  X(alGetBufferiv, ALGETBUFFERIV, 0, L)                       \
  X(alGetBufferfv, ALGETBUFFERFV, 0, L)                       \
  X(alGenEnvironmentIASIG, ALGENENVIRONMENTIASIG, 0, L)       \
  X(alDeleteEnvironmentIASIG, ALDELETEENVIRONMENTIASIG, 0, L) \
  X(alIsEnvironmentIASIG, ALISENVIRONMENTIASIG, 0, L)         \
  X(alEnvironmentiIASIG, ALENVIRONMENTIIASIG, 0, L)           \
  X(alEnvironmentfIASIG, ALENVIRONMENTFIASIG, 0, L)           \
  X(alSourceQueueBuffers, ALSOURCEQUEUEBUFFERS, 0, W)         \
  X(alSourceUnqueueBuffers, ALSOURCEUNQUEUEBUFFERS, 0, W)     \
  X(alQueuei, ALQUEUEI, 0, L)                                 \
  X(alDopplerFactor, ALDOPPLERFACTOR, 0, W)                   \
  X(alDopplerVelocity, ALDOPPLERVELOCITY, 0, W)               \
  X(alDistanceModel, ALDISTANCEMODEL, 0, W)                   \
  X(alcCreateContext, ALCCREATECONTEXT, 1, W)                 \
  X(alcMakeContextCurrent, ALCMAKECONTEXTCURRENT, 1, W)       \
  X(alcProcessContext, ALCPROCESSCONTEXT, 0, W)               \
  X(alcSuspendContext, ALCSUSPENDCONTEXT, 0, W)               \
  X(alcDestroyContext, ALCDESTROYCONTEXT, 1, W)               \
  X(alcGetError, ALCGETERROR, 1, W)                           \
  X(alcGetCurrentContext, ALCGETCURRENTCONTEXT, 1, W)         \
  X(alcOpenDevice, ALCOPENDEVICE, 1, W)                       \
  X(alcCloseDevice, ALCCLOSEDEVICE, 1, W)                     \
  X(alcIsExtensionPresent, ALCISEXTENSIONPRESENT, 0, W)       \
  X(alcGetEnumValue, ALCGETENUMVALUE, 0, W)                   \
  X(alcGetContextsDevice, ALCGETCONTEXTSDEVICE, 1, W)         \
  X(alcGetString, ALCGETSTRING, 0, W)                         \
  X(alcGetIntegerv, ALCGETINTEGERV, 0, W)

namespace al {

#define NJ_AL_DECLARE(name, VARIABLE, used, platform) extern decltype(&::name) VARIABLE;
NJ_AL_ENTRY_POINTS(NJ_AL_DECLARE)
#undef NJ_AL_DECLARE

// One row of the binding table.
struct AlEntry {
  const char* name;             // the name handed to dlGetProc
  void (*assign)(void* proc);   // stores an address into the variable
  bool (*bound)();              // the variable holds an entry point
  bool windows;                 // bound by the Windows build too
  bool called;                  // the program calls it, so it must resolve
};

inline constexpr std::size_t AL_ENTRY_COUNT = 78;
inline constexpr std::size_t AL_WINDOWS_ENTRY_COUNT = 67;

// The whole list in binding order.
extern const AlEntry AL_ENTRIES[AL_ENTRY_COUNT];

extern void* ALLIB;  // null until "OpenAL32" is opened

// Start slot 6: opens "OpenAL32" (fatal when missing), binds every entry
// point of this platform's list and makes sure the called ones resolved.
void SYSLOADAL();
// Exit slot 6: releases a context and device still current; the library
// stays loaded.
void SYSALDONE();

// Binds every entry point of this platform's list from LIB into its
// variable, in list order; a missing one is left null.
void bind_entry_points(void* lib);
// The called entry points that are still null, comma-separated ("" = none).
std::string missing_called_entry_points();

// Start-up hook: registers "OpenAL ..." (start 6) and "Uninit OpenAL ..."
// (exit 6).
void startup();

}  // namespace al
