// The one support library of the test programs:
//   - files and temp folders, the build tree and its data;
//   - child processes with captured output: a program (run, start/finish), a
//     function in a forked child (run_in_child), a shell command, and the
//     probe program (tests/probe) in a staged copy of the program folder;
//   - the environment: scoped variables, the window-manager settings, the
//     display;
//   - the runtime in this process (init_runtime) and its fatal road turned
//     back to the test (catch_fatal; see kivutils/fatal.h for its limits).
// Target nj_testsupport_core holds all but the last group and links nothing
// of the program (the module tests use it); nj_testsupport adds the runtime.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nj::test {

// ---- files and folders -------------------------------------------------------

// The build tree (where the program, the test programs and Modules/ live).
std::string build_dir();

// A fresh empty folder under the system temp folder; removed by remove_tree.
std::string make_temp_dir(const std::string& tag = "nightjar");
void remove_tree(const std::string& path);

// A temp folder for the scope.
struct TempDir {
  std::string path;
  explicit TempDir(const std::string& tag = "nightjar") : path(make_temp_dir(tag)) {}
  ~TempDir() { if (!path.empty()) remove_tree(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
bool exists(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);

// True when the build has generated the demo's data tree.
bool have_data();
// The data folders the program reads.
extern const char* const DATA_FOLDERS[4];

struct StageOptions {
  // Module names to leave out of the staged Modules/ folder ("WM", "TL").
  std::vector<std::string> without_modules;
  // Extra files to copy: destination relative to the stage -> source path.
  std::map<std::string, std::string> extra_files;
  // Link the build's data tree (Data, 3DData, Interfaces, Textures) in.
  bool with_data = false;
  // Data files (relative paths) to leave out of the linked tree, or to replace
  // by a copy cut to the given number of bytes (-1: leave out).
  std::map<std::string, long> data_cuts;
};

// Copies PROGRAM (a file in the build tree) and Modules/*.so into a fresh temp
// folder; returns the folder. The program finds its modules beside itself.
std::string stage(const std::string& program, const StageOptions& options = {});

// ---- child processes ---------------------------------------------------------

struct RunResult {
  int status = -1;       // exit status, or 128 + signal when killed
  bool exited = false;   // false: ended by a signal
  int code = -1;         // exit status, or the signal's number
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::vector<std::string> unset_env;
  int timeout_seconds = 60;
};

// Runs PATH as a child process and waits for it (killing it at the timeout).
RunResult run(const std::string& path, const RunOptions& options = {});

// A child process started in the background; finish() collects it.
struct Process {
  int pid = -1;
  int out_fd = -1;
  int err_fd = -1;
  int timeout_seconds = 60;
};
Process start(const std::string& path, const RunOptions& options = {});
RunResult finish(Process& process);

// Runs BODY in a forked child with stdout and stderr captured; its result is
// the exit status. A child still running after TIMEOUT_S ends by SIGALRM.
RunResult run_in_child(const std::function<int()>& body, unsigned timeout_s = 20);

// Output of a shell command (stdout), with its exit status.
int run_command(const std::string& command, std::string* output = nullptr);

// X window ids (decimal) of the windows of process PID, waiting up to
// TIMEOUT_SECONDS for one to appear; empty when none did.
std::string wait_for_window(int pid, int timeout_seconds = 20);

// The probe program (tests/probe), staged in a folder of its own so that each
// run has its own debug.log and memdebug.txt; the folder goes with the object.
// Its first argument names the area: runtime, render, scene, sound, mocap, sync.
struct ProbeRun {
  std::string dir;
  RunResult result;
  explicit ProbeRun(const StageOptions& options = {});
  ~ProbeRun();
  ProbeRun(const ProbeRun&) = delete;
  ProbeRun& operator=(const ProbeRun&) = delete;
  // Runs the probe with ARGS; CI is set so that no message waits for a person.
  const RunResult& run(std::vector<std::string> args, RunOptions options = {});
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& data) const;  // makes its folders
  std::string log() const { return file("debug.log"); }
  std::vector<std::string> log_lines() const { return split_lines(log()); }
  bool has(const std::string& name) const { return exists(path(name)); }
  std::string file(const std::string& name) const { return read_file(path(name)); }
};

// ---- environment -------------------------------------------------------------

// Sets (or, with nullptr, unsets) one variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_value_;
  std::string old_value_;
};

using EnvList = std::vector<std::pair<const char*, std::string>>;

// Every NIGHTJAR_* setting of the window-manager module cleared, then ENV
// set, for the scope; a variable named twice is put back as it was before.
class SettingsEnv {
 public:
  explicit SettingsEnv(const EnvList& env = {});
  ~SettingsEnv();
  SettingsEnv(const SettingsEnv&) = delete;
  SettingsEnv& operator=(const SettingsEnv&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedEnv>> saved_;
};

// True when an X display is available (tests of windows and GL skip without).
bool have_display();

// ---- the runtime in this process (nj_testsupport) ----------------------------

// Runs the start-up hooks of kivmem and kivutils in this process (working
// directory = build tree, Base module opened) and binds zlib. Idempotent.
void init_runtime(int argc = 0, char** argv = nullptr);

// The exit status of a run whose stderr is MESSAGE (with or without its line
// end): 0 for none, the run-time error report's code for its fixed message,
// the fatal-message code for any other.
int status_for_message(std::string message);

// Where the fatal road would have ended the program.
struct FatalCaught {
  std::string text;       // the message box's text
  int exit_code = 0;      // the status the program would end with
  int runtime_error = 0;  // the run-time error number, 0 for a message
};

// Runs BODY with the fatal road turned back to here; nothing when BODY
// returns. Files left open by the interrupted code are closed.
std::optional<FatalCaught> catch_fatal(const std::function<void()>& body);

}  // namespace nj::test
