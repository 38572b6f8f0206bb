// The start-up dialog of the Windows release: the resolution (the desktop's
// modes and the 4:3 sizes), windowed or full screen, vsync, sound, texture
// quality, "Remember these settings", Start and Quit. It shows the settings
// of nightjar.cfg and the environment, hands the choice to the window-manager
// module for this run (its NIGHTJAR_* environment variables) and, when asked
// to remember, writes it into nightjar.cfg.
//
// Not shown with the switch "-nosetup", in batch mode (the setting, or CI
// set), in capture mode, nor for a "-bmark" run started from a console or a
// script. NIGHTJAR_SETUP_PRESS, for the tests, shows it in any case and
// works it by itself: a comma-separated list of "control" (pressed) or
// "control=text" (chosen from a list), controls named resolution,
// fullscreen, vsync, sound, quality, remember, start and quit.
// setup_dialog_win32.cpp with setup_dialog.rc, setup_dialog_posix.cpp.
#pragma once

namespace demo {

// False when the user quit (Quit, Escape, closing the dialog): the program
// then ends with status 0, before anything is loaded.
bool run_setup_dialog();

}  // namespace demo
