/*
 * Shows the Windows start-up dialog and turns the user's choice into this run's settings.
 * run_setup_dialog loads nightjar.cfg, asks wanted whether to show the dialog at all, and gathers
 * the offered sizes. dialog_proc then fills the controls from the loaded settings and, on Start,
 * reads them back into the same g_dialog record. g_dialog is the only link between the modal
 * dialog procedure and the caller, so it must be filled before DialogBoxParamW runs. After Start
 * the choice is exported as NIGHTJAR_* environment variables and, if Remember was ticked, written
 * back to the file.
 */
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kivutils/misc.h"
#include "main/setup_dialog.h"
#include "main/setup_dialog_ids.h"
#include "utf8_path.h"
#include "wm/settings.h"

namespace demo {
namespace {

using Size = std::pair<int32_t, int32_t>;

// Offered whatever the desktop lists: the picture's own shape.
constexpr Size FOUR_BY_THREE[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
// In the order of the quality setting: the combo index is stored as the quality value, so Full is
// 0 and Quarter is 2.
const wchar_t* const QUALITY_NAMES[] = {L"Full", L"Half", L"Quarter"};

struct Named {
  const char* name;
  int id;
};
// Names the test hook accepts; start and quit map to the standard button ids, so pressing them
// closes the dialog as a click would.
const Named CONTROLS[] = {{"resolution", IDC_RESOLUTION}, {"fullscreen", IDC_FULLSCREEN}, {"vsync", IDC_VSYNC},
                          {"sound", IDC_SOUND},           {"quality", IDC_QUALITY},       {"remember", IDC_REMEMBER},
                          {"start", IDOK},                {"quit", IDCANCEL}};

// Shared by run_setup_dialog and the dialog procedure, which gets no pointer of its own: settings
// go in as loaded and come out as chosen.
struct Dialog {
  wm_settings::Settings settings;
  std::vector<Size> sizes;
  bool remember = false;
};
Dialog g_dialog;

const char* test_presses() { return std::getenv("NIGHTJAR_SETUP_PRESS"); }

bool has_switch(const char* name) {
  for (int i = 1; i <= kivutils::param_count(); ++i) {
    if (kivutils::param_str(i) == name) return true;
  }
  return false;
}

// Started by a console or a script: standard output is a console, a file or
// a pipe (a double-click leaves it without any).
bool started_from_script() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return GetConsoleWindow() != nullptr || (out != nullptr && out != INVALID_HANDLE_VALUE);
}

bool wanted(const wm_settings::Settings& settings) {
  // The test hook overrides every reason below for not showing the dialog.
  if (test_presses() != nullptr) return true;
  return !has_switch("-nosetup") && settings.batch == 0 && std::getenv("CI") == nullptr &&
         settings.capture_dir.empty() && !(has_switch("-bmark") && started_from_script());
}

std::string settings_path() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length of zero is a failure, and MAX_PATH means the path was cut short; either way the file
  // is looked for in the working directory.
  if (length == 0 || length >= MAX_PATH) return "nightjar.cfg";
  // Converted to UTF-8 because the settings functions take a narrow std::string.
  return nj_path::utf8(std::filesystem::path(std::wstring(path, length)).parent_path() / "nightjar.cfg");
}

std::vector<Size> offered_sizes(const wm_settings::Settings& settings) {
  // The 4:3 sizes come first, so they are offered even when the desktop lists none of them.
  std::vector<Size> sizes(std::begin(FOUR_BY_THREE), std::end(FOUR_BY_THREE));
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // EnumDisplaySettingsW returns false past the last mode; each size comes back once per colour
  // depth and refresh rate, so sizes repeat here.
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
    sizes.emplace_back(static_cast<int32_t>(mode.dmPelsWidth), static_cast<int32_t>(mode.dmPelsHeight));
  // The loaded size is added too, so fill always finds it, even when it is not a desktop mode.
  sizes.emplace_back(settings.width, settings.height);
  std::sort(sizes.begin(), sizes.end());
  // unique only removes neighbours, so the sort must come first: 800 x 600 from the table and from
  // the desktop then ends up as one entry.
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

std::wstring size_text(const Size& size) { return std::to_wstring(size.first) + L" x " + std::to_wstring(size.second); }

void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void fill(HWND dialog) {
  const wm_settings::Settings& s = g_dialog.settings;
  // Added in the order of sizes, so take_choice can map a combo index straight back to
  // g_dialog.sizes[index].
  for (const Size& size : g_dialog.sizes)
    SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size_text(size).c_str()));
  const auto current = std::find(g_dialog.sizes.begin(), g_dialog.sizes.end(), Size{s.width, s.height});
  // The find always succeeds, because offered_sizes added the loaded size.
  SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL, current - g_dialog.sizes.begin(), 0);
  for (const wchar_t* name : QUALITY_NAMES)
    SendDlgItemMessageW(dialog, IDC_QUALITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // The quality value is used as the index; a value outside 0 to 2 leaves nothing selected, and
  // take_choice then keeps the loaded value.
  SendDlgItemMessageW(dialog, IDC_QUALITY, CB_SETCURSEL, s.quality, 0);
  check(dialog, IDC_FULLSCREEN, s.fullscreen != 0);
  check(dialog, IDC_VSYNC, s.vsync != 0);
  // The box reads Sound while the setting is nosound, hence the inversion, which take_choice
  // undoes.
  check(dialog, IDC_SOUND, s.nosound == 0);
}

void take_choice(HWND dialog) {
  wm_settings::Settings& s = g_dialog.settings;
  const LRESULT size = SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; the range check then keeps the loaded size.
  if (size >= 0 && static_cast<std::size_t>(size) < g_dialog.sizes.size())
    std::tie(s.width, s.height) = g_dialog.sizes[static_cast<std::size_t>(size)];
  const LRESULT quality = SendDlgItemMessageW(dialog, IDC_QUALITY, CB_GETCURSEL, 0, 0);
  if (quality >= 0) s.quality = static_cast<int32_t>(quality);
  s.fullscreen = checked(dialog, IDC_FULLSCREEN);
  s.vsync = checked(dialog, IDC_VSYNC);
  s.nosound = !checked(dialog, IDC_SOUND);
  g_dialog.remember = checked(dialog, IDC_REMEMBER);
}

int control_id(const std::string& name) {
  for (const Named& control : CONTROLS) {
    if (name == control.name) return control.id;
  }
  return 0;
}

// The test hook: each "control" is pressed, each "control=text" chosen.
void work_by_itself(HWND dialog, const std::string& presses) {
  std::size_t from = 0;
  while (from <= presses.size()) {
    // find gives npos past the last comma, so the clamp makes the last item run to the end. For
    // "vsync,quality=Half" the items are "vsync" and "quality=Half"; a trailing comma adds one
    // empty item.
    const std::size_t comma = std::min(presses.find(',', from), presses.size());
    const std::string item = presses.substr(from, comma - from);
    from = comma + 1;
    const std::size_t eq = item.find('=');
    // With no '=', eq is npos and the whole item is taken as the name.
    const HWND control = GetDlgItem(dialog, control_id(item.substr(0, eq)));
    if (control == nullptr) continue;
    if (eq == std::string::npos) {
      // BM_CLICK acts as a mouse click, so for start or quit the dialog procedure gets the
      // matching WM_COMMAND and closes the dialog.
      SendMessageW(control, BM_CLICK, 0, 0);
      continue;
    }
    const std::string text = item.substr(eq + 1);
    // The A variant passes the narrow text as given; wparam -1 searches from the top, without
    // regard to case. For quality=Half it finds index 1.
    const LRESULT at = SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      fill(dialog);
      // Posted rather than run here, so the presses happen once the dialog is shown and its
      // message loop is running.
      if (test_presses() != nullptr) PostMessageW(dialog, WM_APP, 0, 0);
      return TRUE;
    case WM_APP:
      work_by_itself(dialog, test_presses());
      return TRUE;
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL too.
      if (LOWORD(wparam) == IDOK) take_choice(dialog);
      // take_choice runs only on Start, so Quit leaves g_dialog.settings as loaded; the control id
      // becomes the result of DialogBoxParamW.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      // FALSE leaves other commands to the default dialog handling.
      return FALSE;
    default:
      return FALSE;
  }
}

// Values go as decimal text, and a flag as 0 or 1; only this process's environment changes.
void set_variable(const char* name, int32_t value) { _putenv_s(name, std::to_string(value).c_str()); }

// For this run the choice overrides the file, as the environment does.
void hand_over(const wm_settings::Settings& s) {
  set_variable("NIGHTJAR_WIDTH", s.width);
  set_variable("NIGHTJAR_HEIGHT", s.height);
  set_variable("NIGHTJAR_FULLSCREEN", s.fullscreen);
  set_variable("NIGHTJAR_VSYNC", s.vsync);
  set_variable("NIGHTJAR_NOSOUND", s.nosound);
  set_variable("NIGHTJAR_QUALITY", s.quality);
}

void remember(const std::string& path, const wm_settings::Settings& s) {
  const bool saved = wm_settings::save_values(
      path, {{"width", std::to_string(s.width)},
             {"height", std::to_string(s.height)},
             {"fullscreen", std::to_string(s.fullscreen)},
             {"vsync", std::to_string(s.vsync)},
             {"nosound", std::to_string(s.nosound)},
             {"quality", std::to_string(s.quality)}});
  // A failed save only warns: hand_over has already applied the choice, so the run goes on.
  if (!saved)
    MessageBoxW(nullptr, L"nightjar.cfg cannot be written: the settings hold for this run only.", L"nightjar",
                MB_ICONWARNING);
}

}  // namespace

bool run_setup_dialog() {
  const std::string path = settings_path();
  // Loaded before the check, because wanted reads batch and capture_dir from it.
  g_dialog.settings = wm_settings::load(path, wm_settings::QUIET);
  if (!wanted(g_dialog.settings)) return true;
  g_dialog.sizes = offered_sizes(g_dialog.settings);
  // Modal: it returns only after EndDialog, with the id given there. A failure to create the
  // dialog returns 0 or -1, which counts as Quit.
  const INT_PTR result =
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETUP), nullptr, dialog_proc, 0);
  if (result != IDOK) return false;
  // Exported before the optional save, so the choice holds for this run even if the write fails.
  hand_over(g_dialog.settings);
  if (g_dialog.remember) remember(path, g_dialog.settings);
  return true;
}

}  // namespace demo
