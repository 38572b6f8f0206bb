// The runtime under the loaders in the fuzz build. Instead of nj_kivutils
// (which ends the process on every fatal message) the loaders link against
// fuzz_runtime.cpp: the same file, memory and zlib services on plain libc and
// zlib, where MSGBOX and run_error throw FatalExit back into the harness, and
// every file the loaders open is remembered so the harness can close what a
// fatal exit left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

struct FatalExit {
  std::string message;  // the MSGBOX text, or "runtime error N"
};

// Closes every file a loader opened and did not close.
void close_open_files();

// Writes DATA to a per-process file NAME in a temporary folder; returns its path.
std::string write_input(const std::string& name, const uint8_t* data, std::size_t size);

}  // namespace fuzz
