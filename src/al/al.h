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

namespace al {

// Entry points of the OpenAL 1.0 interface that current headers no longer
// declare. They are bound for completeness and never called.
using ALHINT_PROC = void (*)(ALenum target, ALenum mode);
using ALGENENVIRONMENTIASIG_PROC = ALsizei (*)(ALsizei n, ALuint* environments);
using ALDELETEENVIRONMENTIASIG_PROC = void (*)(ALsizei n, ALuint* environments);
using ALISENVIRONMENTIASIG_PROC = ALboolean (*)(ALuint environment);
using ALENVIRONMENTIIASIG_PROC = void (*)(ALuint environment, ALenum param, ALint value);
using ALENVIRONMENTFIASIG_PROC = void (*)(ALuint environment, ALenum param, ALfloat value);
using ALQUEUEI_PROC = void (*)(ALuint source, ALenum param, ALint value);

#define NJ_AL_PROTO(name) decltype(&::name)

// Every OpenAL entry point in binding order. Columns: variable, entry point,
// type, bound by the Windows build (W) or the Linux build only (L), called
// by the program (C) or only bound (B).
#define NJ_AL_ENTRY_POINTS(X)                                                              \
  X(ALENABLE, alEnable, NJ_AL_PROTO(alEnable), W, B)                                       \
  X(ALDISABLE, alDisable, NJ_AL_PROTO(alDisable), W, B)                                    \
  X(ALISENABLED, alIsEnabled, NJ_AL_PROTO(alIsEnabled), W, B)                              \
  X(ALHINT, alHint, ALHINT_PROC, L, B)                                                     \
  X(ALGETBOOLEANV, alGetBooleanv, NJ_AL_PROTO(alGetBooleanv), W, B)                        \
  X(ALGETINTEGERV, alGetIntegerv, NJ_AL_PROTO(alGetIntegerv), W, B)                        \
  X(ALGETFLOATV, alGetFloatv, NJ_AL_PROTO(alGetFloatv), W, B)                              \
  X(ALGETDOUBLEV, alGetDoublev, NJ_AL_PROTO(alGetDoublev), W, B)                           \
  X(ALGETSTRING, alGetString, NJ_AL_PROTO(alGetString), W, B)                              \
  X(ALGETBOOLEAN, alGetBoolean, NJ_AL_PROTO(alGetBoolean), W, B)                           \
  X(ALGETINTEGER, alGetInteger, NJ_AL_PROTO(alGetInteger), W, B)                           \
  X(ALGETFLOAT, alGetFloat, NJ_AL_PROTO(alGetFloat), W, B)                                 \
  X(ALGETDOUBLE, alGetDouble, NJ_AL_PROTO(alGetDouble), W, B)                              \
  X(ALGETERROR, alGetError, NJ_AL_PROTO(alGetError), W, C)                                 \
  X(ALISEXTENSIONPRESENT, alIsExtensionPresent, NJ_AL_PROTO(alIsExtensionPresent), W, B)   \
  X(ALGETPROCADDRESS, alGetProcAddress, NJ_AL_PROTO(alGetProcAddress), W, B)               \
  X(ALGETENUMVALUE, alGetEnumValue, NJ_AL_PROTO(alGetEnumValue), W, B)                     \
  X(ALLISTENERF, alListenerf, NJ_AL_PROTO(alListenerf), W, C)                              \
  X(ALLISTENERI, alListeneri, NJ_AL_PROTO(alListeneri), W, B)                              \
  X(ALLISTENER3F, alListener3f, NJ_AL_PROTO(alListener3f), W, B)                           \
  X(ALLISTENERFV, alListenerfv, NJ_AL_PROTO(alListenerfv), W, C)                           \
  X(ALGETLISTENERI, alGetListeneri, NJ_AL_PROTO(alGetListeneri), W, B)                     \
  X(ALGETLISTENERF, alGetListenerf, NJ_AL_PROTO(alGetListenerf), W, B)                     \
  X(ALGETLISTENERIV, alGetListeneriv, NJ_AL_PROTO(alGetListeneriv), L, B)                  \
  X(ALGETLISTENERFV, alGetListenerfv, NJ_AL_PROTO(alGetListenerfv), W, B)                  \
  X(ALGETLISTENER3F, alGetListener3f, NJ_AL_PROTO(alGetListener3f), W, B)                  \
  X(ALGENSOURCES, alGenSources, NJ_AL_PROTO(alGenSources), W, C)                           \
  X(ALDELETESOURCES, alDeleteSources, NJ_AL_PROTO(alDeleteSources), W, C)                  \
  X(ALISSOURCE, alIsSource, NJ_AL_PROTO(alIsSource), W, B)                                 \
  X(ALSOURCEI, alSourcei, NJ_AL_PROTO(alSourcei), W, C)                                    \
  X(ALSOURCEF, alSourcef, NJ_AL_PROTO(alSourcef), W, C)                                    \
  X(ALSOURCE3F, alSource3f, NJ_AL_PROTO(alSource3f), W, B)                                 \
  X(ALSOURCEFV, alSourcefv, NJ_AL_PROTO(alSourcefv), W, B)                                 \
  X(ALGETSOURCEI, alGetSourcei, NJ_AL_PROTO(alGetSourcei), W, B)                           \
  X(ALGETSOURCEIV, alGetSourceiv, NJ_AL_PROTO(alGetSourceiv), L, B)                        \
  X(ALGETSOURCEF, alGetSourcef, NJ_AL_PROTO(alGetSourcef), W, B)                           \
  X(ALGETSOURCEFV, alGetSourcefv, NJ_AL_PROTO(alGetSourcefv), W, B)                        \
  X(ALSOURCEPLAYV, alSourcePlayv, NJ_AL_PROTO(alSourcePlayv), W, B)                        \
  X(ALSOURCESTOPV, alSourceStopv, NJ_AL_PROTO(alSourceStopv), W, B)                        \
  X(ALSOURCEREWINDV, alSourceRewindv, NJ_AL_PROTO(alSourceRewindv), W, B)                  \
  X(ALSOURCEPAUSEV, alSourcePausev, NJ_AL_PROTO(alSourcePausev), W, B)                     \
  X(ALSOURCEPLAY, alSourcePlay, NJ_AL_PROTO(alSourcePlay), W, C)                           \
  X(ALSOURCEPAUSE, alSourcePause, NJ_AL_PROTO(alSourcePause), W, B)                        \
  X(ALSOURCEREWIND, alSourceRewind, NJ_AL_PROTO(alSourceRewind), W, B)                     \
  X(ALSOURCESTOP, alSourceStop, NJ_AL_PROTO(alSourceStop), W, C)                           \
  X(ALGENBUFFERS, alGenBuffers, NJ_AL_PROTO(alGenBuffers), W, C)                           \
  X(ALDELETEBUFFERS, alDeleteBuffers, NJ_AL_PROTO(alDeleteBuffers), W, C)                  \
  X(ALISBUFFER, alIsBuffer, NJ_AL_PROTO(alIsBuffer), W, B)                                 \
  X(ALBUFFERDATA, alBufferData, NJ_AL_PROTO(alBufferData), W, C)                           \
  X(ALGETBUFFERI, alGetBufferi, NJ_AL_PROTO(alGetBufferi), W, B)                           \
  X(ALGETBUFFERF, alGetBufferf, NJ_AL_PROTO(alGetBufferf), W, B)                           \
  X(ALGETBUFFERIV, alGetBufferiv, NJ_AL_PROTO(alGetBufferiv), L, B)                        \
  X(ALGETBUFFERFV, alGetBufferfv, NJ_AL_PROTO(alGetBufferfv), L, B)                        \
  X(ALGENENVIRONMENTIASIG, alGenEnvironmentIASIG, ALGENENVIRONMENTIASIG_PROC, L, B)        \
  X(ALDELETEENVIRONMENTIASIG, alDeleteEnvironmentIASIG, ALDELETEENVIRONMENTIASIG_PROC, L, B) \
  X(ALISENVIRONMENTIASIG, alIsEnvironmentIASIG, ALISENVIRONMENTIASIG_PROC, L, B)           \
  X(ALENVIRONMENTIIASIG, alEnvironmentiIASIG, ALENVIRONMENTIIASIG_PROC, L, B)              \
  X(ALENVIRONMENTFIASIG, alEnvironmentfIASIG, ALENVIRONMENTFIASIG_PROC, L, B)              \
  X(ALSOURCEQUEUEBUFFERS, alSourceQueueBuffers, NJ_AL_PROTO(alSourceQueueBuffers), W, B)   \
  X(ALSOURCEUNQUEUEBUFFERS, alSourceUnqueueBuffers, NJ_AL_PROTO(alSourceUnqueueBuffers), W, B) \
  X(ALQUEUEI, alQueuei, ALQUEUEI_PROC, L, B)                                               \
  X(ALDOPPLERFACTOR, alDopplerFactor, NJ_AL_PROTO(alDopplerFactor), W, B)                  \
  X(ALDOPPLERVELOCITY, alDopplerVelocity, NJ_AL_PROTO(alDopplerVelocity), W, B)            \
  X(ALDISTANCEMODEL, alDistanceModel, NJ_AL_PROTO(alDistanceModel), W, B)                  \
  X(ALCCREATECONTEXT, alcCreateContext, NJ_AL_PROTO(alcCreateContext), W, C)               \
  X(ALCMAKECONTEXTCURRENT, alcMakeContextCurrent, NJ_AL_PROTO(alcMakeContextCurrent), W, C) \
  X(ALCPROCESSCONTEXT, alcProcessContext, NJ_AL_PROTO(alcProcessContext), W, B)            \
  X(ALCSUSPENDCONTEXT, alcSuspendContext, NJ_AL_PROTO(alcSuspendContext), W, B)            \
  X(ALCDESTROYCONTEXT, alcDestroyContext, NJ_AL_PROTO(alcDestroyContext), W, C)            \
  X(ALCGETERROR, alcGetError, NJ_AL_PROTO(alcGetError), W, C)                              \
  X(ALCGETCURRENTCONTEXT, alcGetCurrentContext, NJ_AL_PROTO(alcGetCurrentContext), W, C)   \
  X(ALCOPENDEVICE, alcOpenDevice, NJ_AL_PROTO(alcOpenDevice), W, C)                        \
  X(ALCCLOSEDEVICE, alcCloseDevice, NJ_AL_PROTO(alcCloseDevice), W, C)                     \
  X(ALCISEXTENSIONPRESENT, alcIsExtensionPresent, NJ_AL_PROTO(alcIsExtensionPresent), W, B) \
  X(ALCGETENUMVALUE, alcGetEnumValue, NJ_AL_PROTO(alcGetEnumValue), W, B)                  \
  X(ALCGETCONTEXTSDEVICE, alcGetContextsDevice, NJ_AL_PROTO(alcGetContextsDevice), W, C)   \
  X(ALCGETSTRING, alcGetString, NJ_AL_PROTO(alcGetString), W, B)                           \
  X(ALCGETINTEGERV, alcGetIntegerv, NJ_AL_PROTO(alcGetIntegerv), W, B)

#define NJ_AL_DECLARE(var, name, type, platform, use) extern type var;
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
