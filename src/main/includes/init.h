// init — start-up of the program: the modules' start-up hooks in their fixed
// order, the registered subsystems, the window and the base GL state.
#pragma once

namespace demo {

// The start-up hooks of every unit, in the fixed order: kivmem, kivutils, gl,
// glu, then the sound units. Runs before anything else of the program.
void run_startup_hooks();

// Resets the program state, starts the subsystems, opens the window, hands the
// texture quality to the image loader and sets the GL state every part assumes.
void STARTUP();

// Loads every record of the demo in 25 announced steps (the progress bar),
// after the window and the GL state are set up. False when the user asked to
// end (Escape, window closed, SIGINT, SIGTERM) before it was done: loading
// stops after the step in progress, and what was loaded is still released by
// the release sequence.
bool LOADDATA();

}  // namespace demo
