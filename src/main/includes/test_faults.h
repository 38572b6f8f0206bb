// test_faults — faults on request, so that the tests can drive the run-time
// error report through a running demo (window and sound open). Only test
// builds raise anything: NIGHTJAR_TEST_FAULT names the fault ("segv",
// "divide", "abort", "exception", "allocator"), raised in the main loop's
// third frame; "sigterm-at-start" raises SIGTERM right after the program's
// first instruction, the exit-signal handlers' installation.
#pragma once

#include <cstdint>

namespace demo {

void raise_test_fault(int32_t rendered_frames);
void raise_test_signal_at_start();

}  // namespace demo
