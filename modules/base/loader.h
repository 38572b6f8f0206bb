// Name-to-file mapping and symbol look-up of the Base module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace base_loader {

// The file the platform loader should be given for a module or library
// name; an empty optional when the name is configured as "not available".
std::optional<std::string> resolve_file(const char* name);

void* open_library(const char* name);
void* find_proc(void* handle, const char* name);
int32_t close_library(void* handle);

// What differs per platform (loader_posix.cpp, loader_win32.cpp).
namespace platform {

// Opens a library file; NULL on failure.
void* load(const std::string& file);
// The exported symbol, NULL when missing.
void* symbol(void* handle, const char* name);
// A GL entry point that need not be exported (extensions), through the GL
// library's own proc-address function; NULL when it has none.
void* gl_extension_proc(void* handle, const char* name);
// 0 when closed.
int32_t unload(void* handle);

}  // namespace platform
}  // namespace base_loader
