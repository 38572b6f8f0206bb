#include "al/al.h"

#include "kivutils/base.h"
#include "kivutils/logger.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

namespace al {

void* ALLIB = nullptr;

#define NJ_AL_DEFINE(name, VARIABLE, used, platform) decltype(&::name) VARIABLE = nullptr;
NJ_AL_ENTRY_POINTS(NJ_AL_DEFINE)
#undef NJ_AL_DEFINE

namespace {

constexpr bool W = true, L = false;  // platform column

#define NJ_AL_COUNT(name, VARIABLE, used, platform) +1
#define NJ_AL_COUNT_WINDOWS(name, VARIABLE, used, platform) +(platform ? 1 : 0)
static_assert(0 NJ_AL_ENTRY_POINTS(NJ_AL_COUNT) == AL_ENTRY_COUNT);
static_assert(0 NJ_AL_ENTRY_POINTS(NJ_AL_COUNT_WINDOWS) == AL_WINDOWS_ENTRY_COUNT);
#undef NJ_AL_COUNT
#undef NJ_AL_COUNT_WINDOWS

#ifdef _WIN32
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

}  // namespace

#define NJ_AL_ROW(name, VARIABLE, used, platform)                                 \
  {#name, [](void* proc) { VARIABLE = reinterpret_cast<decltype(&::name)>(proc); }, \
   [] { return VARIABLE != nullptr; }, platform, used != 0},
const AlEntry AL_ENTRIES[AL_ENTRY_COUNT] = {NJ_AL_ENTRY_POINTS(NJ_AL_ROW)};
#undef NJ_AL_ROW

void bind_entry_points(void* lib) {
  for (const AlEntry& entry : AL_ENTRIES) {
    if (kWindowsBuild && !entry.windows) continue;
    entry.assign(kivutils::DLGETPROC(lib, entry.name));
  }
}

std::string missing_called_entry_points() {
  std::string missing;
  for (const AlEntry& entry : AL_ENTRIES) {
    if (!entry.called || entry.bound()) continue;
    if (!missing.empty()) missing += ", ";
    missing += entry.name;
  }
  return missing;
}

void SYSLOADAL() {
  ALLIB = kivutils::DLOPEN("OpenAL32");
  if (ALLIB == nullptr) kivutils::MSGBOX(" OpenAL32 not found. Please reinstall this software.");
  logger::LOG("[al] lib loaded.");
  bind_entry_points(ALLIB);
  // The player would crash at the first call of a missing entry point; say
  // which ones the library lacks instead.
  std::string missing = missing_called_entry_points();
  if (!missing.empty()) {
    kivutils::MSGBOX(" OpenAL32 lacks " + missing + ". Please reinstall this software.");
  }
}

void SYSALDONE() {
  if (ALLIB == nullptr || ALCGETCURRENTCONTEXT == nullptr) return;
  ALCcontext* context = ALCGETCURRENTCONTEXT();
  if (context == nullptr) return;
  if (ALCGETCONTEXTSDEVICE == nullptr || ALCMAKECONTEXTCURRENT == nullptr ||
      ALCDESTROYCONTEXT == nullptr || ALCCLOSEDEVICE == nullptr) {
    return;
  }
  ALCdevice* device = ALCGETCONTEXTSDEVICE(context);
  ALCMAKECONTEXTCURRENT(nullptr);
  ALCDESTROYCONTEXT(context);
  ALCCLOSEDEVICE(device);
}

void startup() {
  kivutils::REGISTERINITPROC("OpenAL ...", kivutils::SYS_AL, SYSLOADAL);
  kivutils::REGISTEREXITPROC("Uninit OpenAL ...", kivutils::SYS_AL, SYSALDONE);
}

}  // namespace al
