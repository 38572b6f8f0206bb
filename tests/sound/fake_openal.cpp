// An OpenAL library that lacks alSourcePlay and alBufferData, for the test of
// the binding's check of the entry points the player calls. Only
// alcGetCurrentContext is ever called (by the exit procedure): no context.
#define FAKE_AL(name) \
  extern "C" __attribute__((visibility("default"))) void* name() { return nullptr; }

FAKE_AL(alcOpenDevice)
FAKE_AL(alcCloseDevice)
FAKE_AL(alcGetError)
FAKE_AL(alcCreateContext)
FAKE_AL(alcMakeContextCurrent)
FAKE_AL(alcDestroyContext)
FAKE_AL(alcGetCurrentContext)
FAKE_AL(alcGetContextsDevice)
FAKE_AL(alListenerf)
FAKE_AL(alListenerfv)
FAKE_AL(alGenBuffers)
FAKE_AL(alDeleteBuffers)
FAKE_AL(alGetError)
FAKE_AL(alGenSources)
FAKE_AL(alDeleteSources)
FAKE_AL(alSourcef)
FAKE_AL(alSourcei)
FAKE_AL(alSourceStop)
