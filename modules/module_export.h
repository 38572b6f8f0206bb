// NIGHTJAR_EXPORT marks a module's entry points: the only names a module
// exports (ELF: default visibility under -fvisibility=hidden; a DLL exports
// exactly its dllexport names).
#pragma once

#ifdef _WIN32
#define NIGHTJAR_EXPORT extern "C" __declspec(dllexport)
#else
#define NIGHTJAR_EXPORT extern "C" __attribute__((visibility("default")))
#endif
