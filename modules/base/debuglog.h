// Log writer of the Base module: one line per text, flushed at once.
#pragma once

namespace base_log {

void open_log(const char* file, bool console);
void write_line(const char* text);

}  // namespace base_log
