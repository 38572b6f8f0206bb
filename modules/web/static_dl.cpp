// dlopen, dlsym, dlclose and dladdr of a page (dlerror stays the C
// library's, which nothing here sets): every module and library is
// linked into the program, so "opening" one finds its table of entry points
// by file name. The program's binding code and the Base module's loader run
// unchanged on top of these.
//
// The modules live, as on the desktop, in ./Modules/ (dladdr answers
// ./Modules/Base.so for every address, so the Base module maps "WM" to
// ./Modules/WM.so). A file is matched by its last path component.
//
// GL names go through glXGetProcAddressARB, which here asks the page's
// fixed-function layer (ffgl.cpp); GLU's names come from that layer too.
#include <dlfcn.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <zlib.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "../base/base.h"
#include "../base/base_api.h"
#include "../tl/tl.h"
#include "../tl/tl_api.h"
#include "../vorbis/vorbis_api.h"
#include "../vorbis/vorbis_module.h"
#include "../wm/wm.h"
#include "../wm/wm_api.h"
#include "al/al.h"
#include "ffgl.h"
#include "static_libraries.h"

// OpenAL is emscripten's JavaScript library, which a link pulls in only for
// strong references: the table names the OpenAL entry points the program
// calls.

namespace {

struct Entry {
  const char* name;
  void* address;
};

// A library is a table of entries or, for GL and GLU, a lookup function.
struct Library {
  const char* file;
  const Entry* entries;
  std::size_t count;
  void* (*lookup)(const char*);
};

#define NJ_WEB_ENTRY(name) {#name, reinterpret_cast<void*>(&::name)},

// The "used" flag of the OpenAL list picks the names.
#define NJ_WEB_IF_1(...) __VA_ARGS__
#define NJ_WEB_IF_0(...)
#define NJ_WEB_AL_ENTRY(name, VARIABLE, used, platform) NJ_WEB_IF_##used(NJ_WEB_ENTRY(name))
#define NJ_WEB_MODULE_ENTRY(result, name, params, VARIABLE, ...) NJ_WEB_ENTRY(name)

const Entry kBase[] = {NIGHTJAR_BASE_ENTRY_POINTS(NJ_WEB_MODULE_ENTRY)};
const Entry kWM[] = {NIGHTJAR_WM_ENTRY_POINTS(NJ_WEB_MODULE_ENTRY)};
const Entry kTL[] = {NIGHTJAR_TL_ENTRY_POINTS(NJ_WEB_MODULE_ENTRY)};
const Entry kVorbis[] = {NIGHTJAR_VORBIS_ENTRY_POINTS(NJ_WEB_MODULE_ENTRY)};
const Entry kZ[] = {NIGHTJAR_WEB_Z_ENTRY_POINTS(NJ_WEB_ENTRY)};
const Entry kOpenAL[] = {NJ_AL_ENTRY_POINTS(NJ_WEB_AL_ENTRY)};

void* find_in(const Entry* entries, std::size_t count, const char* name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(entries[i].name, name) == 0) return entries[i].address;
  }
  return nullptr;
}

// emscripten's OpenAL refuses a context whose attribute list holds a key it
// does not read (ALC_INVALID_VALUE, and the run goes on without music),
// where OpenAL Soft passes over such a key: the page passes over it too.
bool browser_reads_attribute(ALCint key) {
  constexpr ALCint HRTF_SOFT = 0x1992, HRTF_ID_SOFT = 0x1996;
  return key == ALC_FREQUENCY || key == ALC_MONO_SOURCES || key == ALC_STEREO_SOURCES || key == HRTF_SOFT ||
         key == HRTF_ID_SOFT;
}

ALCcontext* create_context(ALCdevice* device, const ALCint* attributes) {
  std::vector<ALCint> read;
  for (const ALCint* pair = attributes; pair != nullptr && pair[0] != 0; pair += 2) {
    if (browser_reads_attribute(pair[0])) read.insert(read.end(), {pair[0], pair[1]});
  }
  read.push_back(0);
  return alcCreateContext(device, read.data());
}

void* openal_entry(const char* name) {
  if (std::strcmp(name, "alcCreateContext") == 0) return reinterpret_cast<void*>(&create_context);
  return find_in(kOpenAL, std::size(kOpenAL), name);
}

void* gl_proc_address(const unsigned char* name) {
  return ffgl_proc_address(reinterpret_cast<const char*>(name));
}
// The GL library: every name through its proc-address function.
const Entry kGL[] = {{"glXGetProcAddressARB", reinterpret_cast<void*>(&gl_proc_address)}};

#define NJ_WEB_LIBRARY(file, table) {file, table, std::size(table), nullptr}
const Library kLibraries[] = {
    NJ_WEB_LIBRARY("Base.so", kBase),      NJ_WEB_LIBRARY("WM.so", kWM),
    NJ_WEB_LIBRARY("TL.so", kTL),          NJ_WEB_LIBRARY("Vorbis.so", kVorbis),
    NJ_WEB_LIBRARY("libz.so.1", kZ),       {"libopenal.so.1", nullptr, 0, openal_entry},
    {"libGLU.so.1", nullptr, 0, ffgl_proc_address},   NJ_WEB_LIBRARY("libGL.so.1", kGL),
};
// The process's global names (dlopen(NULL), RTLD_DEFAULT): the Base module
// the program opened with global symbols, and GL's proc-address function.
const Library kGlobal[] = {NJ_WEB_LIBRARY("", kBase), NJ_WEB_LIBRARY("", kGL)};
const Library kProcessLibrary = NJ_WEB_LIBRARY("", kBase);

void* find_entry(const Library& library, const char* name) {
  if (library.lookup != nullptr) return library.lookup(name);
  return find_in(library.entries, library.count, name);
}

const char* last_component(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

}  // namespace

extern "C" {

void* dlopen(const char* file, int) {
  if (file == nullptr) return const_cast<Library*>(&kProcessLibrary);
  for (const Library& library : kLibraries) {
    if (std::strcmp(library.file, last_component(file)) == 0) return const_cast<Library*>(&library);
  }
  return nullptr;
}

void* dlsym(void* handle, const char* name) {
  if (handle == RTLD_DEFAULT || handle == &kProcessLibrary) {
    for (const Library& library : kGlobal) {
      if (void* address = find_entry(library, name)) return address;
    }
    return nullptr;
  }
  return find_entry(*static_cast<const Library*>(handle), name);
}

int dlclose(void*) { return 0; }

int dladdr(const void*, Dl_info* info) {
  *info = Dl_info{};
  info->dli_fname = "./Modules/Base.so";
  return 1;
}

}  // extern "C"
