// Helpers shared by the test programs: in-process start of the runtime, temp
// folders, staged copies of a program with its Modules folder, and child
// processes with captured output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nj::test {

// The build tree (where the program, the test programs and Modules/ live).
std::string build_dir();

// Runs the start-up hooks of kivmem and kivutils in this process (working
// directory = build tree, Base module opened) and binds zlib. Idempotent.
void init_runtime(int argc = 0, char** argv = nullptr);

// A fresh empty folder under the system temp folder; removed by remove_tree.
std::string make_temp_dir(const std::string& tag = "nightjar");
void remove_tree(const std::string& path);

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

// True when the build has generated the demo's data tree.
bool have_data();
// The data folders the program reads.
extern const char* const DATA_FOLDERS[4];

// Copies PROGRAM (a file in the build tree) and Modules/*.so into a fresh temp
// folder; returns the folder. The program finds its modules beside itself.
std::string stage(const std::string& program, const StageOptions& options = {});

struct RunResult {
  int status = -1;       // exit status, or 128 + signal when killed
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

// X window ids (decimal) of the windows of process PID, waiting up to
// TIMEOUT_SECONDS for one to appear; empty when none did.
std::string wait_for_window(int pid, int timeout_seconds = 20);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
bool exists(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);

// True when an X display is available (tests of windows and GL skip without).
bool have_display();

// The exit status of a run whose stderr is MESSAGE (with or without its line
// end): 0 for none, the run-time error report's code for its fixed message,
// the fatal-message code for any other.
int status_for_message(std::string message);

}  // namespace nj::test
