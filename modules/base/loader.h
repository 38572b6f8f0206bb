// Name-to-file mapping and symbol look-up of the Base module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace base_loader {

// The file dlopen should be given for a module or library name; an empty
// optional when the name is configured as "not available".
std::optional<std::string> resolve_file(const char* name);

void* open_library(const char* name);
void* find_proc(void* handle, const char* name);
int32_t close_library(void* handle);

}  // namespace base_loader
