// Log writer of the Base module: one line per text, flushed at once.
#pragma once

namespace base_log {

void open_log(const char* file, bool console);
void write_line(const char* text);
// With NIGHTJAR_LOG_PROCS=1 in the environment, logs "[base] dlGetProc: "
// and the name of every entry point looked up, so that a test can see from
// outside which names a build binds, in which order.
void trace_lookup(const char* name);

}  // namespace base_log
