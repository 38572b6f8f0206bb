#include "main/setup_dialog.h"

namespace demo {

// Elsewhere the settings file and the environment are the whole set-up.
bool run_setup_dialog() { return true; }

}  // namespace demo
