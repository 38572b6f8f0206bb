// Where a module's own file lies. The sibling libraries a module opens and
// the program folder above Modules/ are found from there, never from the
// working directory, which is wherever the user started the program.
#pragma once

#include <string>

namespace nj_module {

// The folder of the module (shared library) the calling code is compiled
// into, without a trailing separator (but "/" for the root folder, and "C:"
// for a drive's root on Windows), in UTF-8 (utf8_path.h); "." when its file name has no folder; ""
// when the system cannot tell.
// module_folder_posix.cpp or module_folder_win32.cpp is compiled into every
// module that calls it, so each copy answers for its own module.
std::string own_folder();

}  // namespace nj_module
