// Control numbers shared by setup_dialog.rc and setup_dialog_win32.cpp.
#pragma once

#define IDD_SETUP 100
#define IDC_RESOLUTION 101
#define IDC_FULLSCREEN 102
#define IDC_VSYNC 103
#define IDC_SOUND 104
#define IDC_QUALITY 105
#define IDC_REMEMBER 106
