// kivutils — the runtime services: registry, Base/WM/TL/zlib bindings, clock,
// CPU identification and the run-time error report.
#pragma once

#include "kivutils/backtrace.h"
#include "kivutils/base.h"
#include "kivutils/cpu.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "kivutils/tl.h"
#include "kivutils/wm.h"
#include "kivutils/z.h"

namespace kivutils {

// Start-up hook of kivutils: installs the run-time error handler, makes the
// executable's directory the working directory, opens the Base module (which
// starts the log) and registers the runtime subsystems.
void startup();

}  // namespace kivutils
