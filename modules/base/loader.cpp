#include "loader.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "../module_folder.h"

namespace base_loader {
namespace {

struct NameMapping {
  const char* name;
  const char* file;
  bool beside_base;  // file lives in the Base module's own directory
};

#ifdef _WIN32
// The package ships every library it opens by name beside the modules.
const NameMapping kMappings[] = {
    {"WM", "WM.dll", true},
    {"TL", "TL.dll", true},
    {"Vorbis", "Vorbis.dll", true},
    {"z", "zlib1.dll", true},
    {"OpenAL32", "OpenAL32.dll", true},
};
#else
const NameMapping kMappings[] = {
    {"WM", "WM.so", true},
    {"TL", "TL.so", true},
    {"Vorbis", "Vorbis.so", true},
    {"z", "libz.so.1", false},
    {"OpenAL32", "libopenal.so.1", false},
};
#endif

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The Base module's folder with its trailing separator, ready for a file
// name; "./Modules/", where the program keeps it, when the system cannot tell.
std::string own_directory() {
  std::string dir = nj_module::own_folder();
  if (dir.empty()) return "./Modules/";
  if (dir.back() != '/' && dir.back() != kSeparator) dir += kSeparator;
  return dir;
}

// Looks `name` up in NIGHTJAR_LIBS ("name=file;name=file"). Returns true when
// listed, with the configured file (possibly empty) in `file`.
bool find_override(std::string_view name, std::string& file) {
  const char* env = std::getenv("NIGHTJAR_LIBS");
  if (env == nullptr) return false;
  std::string_view rest = env;
  while (!rest.empty()) {
    auto end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos || entry.substr(0, eq) != name) continue;
    file = std::string(entry.substr(eq + 1));
    return true;
  }
  return false;
}

bool is_gl_name(const char* name) {
  return std::strncmp(name, "gl", 2) == 0 && std::strncmp(name, "glu", 3) != 0;
}

}  // namespace

std::optional<std::string> resolve_file(const char* name) {
  std::string file;
  if (find_override(name, file)) {
    if (file.empty()) return std::nullopt;
    return file;
  }
  for (const auto& mapping : kMappings) {
    if (std::strcmp(mapping.name, name) != 0) continue;
    if (mapping.beside_base) return own_directory() + mapping.file;
    return std::string(mapping.file);
  }
  return std::string(name);
}

void* open_library(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  auto file = resolve_file(name);
  if (!file) return nullptr;
  return platform::load(*file);
}

void* find_proc(void* handle, const char* name) {
  // A NULL handle would search the whole process (dlsym's RTLD_DEFAULT).
  if (handle == nullptr || name == nullptr) return nullptr;
  void* proc = platform::symbol(handle, name);
  if (proc == nullptr && is_gl_name(name)) proc = platform::gl_extension_proc(handle, name);
  return proc;
}

int32_t close_library(void* handle) {
  if (handle == nullptr) return -1;
  return platform::unload(handle);
}

}  // namespace base_loader
