#include "kivutils/gui_start.h"

namespace kivutils {

void attach_parent_console() {}

// A terminal or a script reads the caller's line.
void start_failure_box(const std::string&, const char*) {}

std::string missing_library_note(const std::string&) { return ""; }

std::string naming_missing_library(const std::string& text, const std::string& file) {
  const std::string note = missing_library_note(file);
  return note.empty() ? text : text + "\n\n" + note;
}

}  // namespace kivutils
