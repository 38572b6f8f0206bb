// What the loader fuzz targets share. The loaders run on the program's own
// runtime (nj_kivutils) with three differences: zlib is the linked library,
// bound without the Base module; no fault handler is installed, so libFuzzer
// and the sanitizers keep theirs; and a fatal road (a message, a run-time
// error) comes back to the harness through the fatal seam (kivutils/fatal.h)
// instead of ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

// Binds zlib and opens data files read-only, as the program does. Idempotent.
void start();

// Runs BODY; false when it took a fatal road. Files it left open are closed.
bool survives(const std::function<void()>& body);

// Writes DATA to a per-process file NAME in a temporary folder; returns its path.
std::string write_input(const std::string& name, const uint8_t* data, std::size_t size);

}  // namespace fuzz
