/*
 * Runs test programs and test bodies in child processes and gives them staged folders, files and
 * environment variables. start or spawn forks a child with its output sent through pipes; finish
 * then reads both pipes until they close or the deadline passes, reaps the child, and turns its
 * wait status into a RunResult. ProbeRun stages nightjar_probe into a temp folder that it owns and
 * runs it through run(). ScopedEnv saves one variable and restores it; SettingsEnv stacks
 * ScopedEnvs and pops them last in, first out, so each variable returns to its first saved value.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace nj::test {

// NIGHTJAR_BUILD_DIR is a macro fixed when this file is compiled.
std::string build_dir() { return NIGHTJAR_BUILD_DIR; }

// mkdtemp replaces the trailing XXXXXX and creates the folder; on failure the result is an empty
// string, which callers must check.
std::string make_temp_dir(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return {};
  return buffer.data();
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

const char* const DATA_FOLDERS[4] = {"Data", "3DData", "Interfaces", "Textures"};

// True only if all four data folders and Data/demo21.msd exist in the build folder.
bool have_data() {
  for (const char* folder : DATA_FOLDERS) {
    if (!fs::is_directory(fs::path(build_dir()) / folder)) return false;
  }
  return fs::exists(fs::path(build_dir()) / "Data" / "demo21.msd");
}

// Copies the program and the .so files from Modules, leaving out any whose stem is listed in
// without_modules, then adds the data folders if asked, and finally the extra files. Returns the
// new folder, which the caller must remove.
std::string stage(const std::string& program, const StageOptions& options) {
  const std::string dir = make_temp_dir("nightjar-stage");
  const fs::path build(build_dir());
  fs::copy_file(build / program, fs::path(dir) / fs::path(program).filename());
  fs::create_directories(fs::path(dir) / "Modules");
  for (const auto& entry : fs::directory_iterator(build / "Modules")) {
    const std::string name = entry.path().stem().string();
    bool skip = false;
    for (const std::string& left_out : options.without_modules) skip = skip || left_out == name;
    if (!skip && entry.path().extension() == ".so") {
      fs::copy_file(entry.path(), fs::path(dir) / "Modules" / entry.path().filename());
    }
  }
  if (options.with_data) {
    for (const char* folder : DATA_FOLDERS) {
      if (options.data_cuts.empty()) {
        // Without cuts, each data folder is a single symlink to the build's folder.
        fs::create_directory_symlink(build / folder, fs::path(dir) / folder);
        continue;
      }
      // File by file, so single files can be left out or cut.
      fs::create_directories(fs::path(dir) / folder);
      for (const auto& entry : fs::directory_iterator(build / folder)) {
        const std::string relative = std::string(folder) + "/" + entry.path().filename().string();
        const fs::path target = fs::path(dir) / relative;
        const auto cut = options.data_cuts.find(relative);
        if (cut == options.data_cuts.end()) {
          fs::create_symlink(entry.path(), target);
        } else if (cut->second >= 0) {
          const std::string data = read_file(entry.path().string());
          write_file(target.string(), data.substr(0, static_cast<std::size_t>(cut->second)));
        }
      }
    }
  }
  for (const auto& [destination, source] : options.extra_files) {
    const fs::path target = fs::path(dir) / destination;
    fs::create_directories(target.parent_path());
    // Extra files come last and overwrite, so they can replace staged files.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  }
  return dir;
}

namespace {

// Makes a single read of up to 4096 bytes; on EOF or an error nothing is appended, which finish
// takes to mean the pipe has closed.
void drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
}

// Forks a child with stdout and stderr into pipes and stdin from /dev/null;
// the child runs IN_CHILD, which does not return.
Process spawn(const std::function<void()>& in_child, int timeout_seconds) {
  Process process;
  process.timeout_seconds = timeout_seconds;
  int out_pipe[2], err_pipe[2];
  // If a pipe cannot be made, the Process is returned without a child.
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return process;
  // Flushes stdio before forking so text still buffered is not written a second time by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    in_child();
    // Ends the child with 127 if IN_CHILD returns, for example when execv fails.
    _exit(127);
  }
  // The parent closes the write ends so its reads see EOF once the child exits.
  close(out_pipe[1]);
  close(err_pipe[1]);
  process.pid = pid;
  process.out_fd = out_pipe[0];
  process.err_fd = err_pipe[0];
  return process;
}

}  // namespace

Process start(const std::string& path, const RunOptions& options) {
  return spawn(
      [&] {
        // Variables are set and unset only in the child, after the fork; unsetting comes after
        // setting, so a name in both lists ends up unset.
        for (const auto& [key, value] : options.env) setenv(key.c_str(), value.c_str(), 1);
        for (const std::string& key : options.unset_env) unsetenv(key.c_str());
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
      },
      options.timeout_seconds);
}

RunResult finish(Process& process) {
  RunResult result;
  if (process.pid <= 0) return result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(process.timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    // A 200 ms poll lets the deadline be checked even when the child is silent.
    pollfd fds[2] = {{process.out_fd, POLLIN, 0}, {process.err_fd, POLLIN, 0}};
    if (poll(fds, 2, 200) > 0) {
      for (int i = 0; i < 2; ++i) {
        // POLLHUP is also accepted, so a closed pipe is read once and then marked finished.
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        std::string& into = i == 0 ? result.out : result.err;
        const std::size_t before = into.size();
        drain(fds[i].fd, into);
        if (into.size() == before) (i == 0 ? out_open : err_open) = false;
      }
    }
    // Past the deadline the child is killed; waitpid below still reaps it.
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      kill(process.pid, SIGKILL);
      break;
    }
  }
  close(process.out_fd);
  close(process.err_fd);
  int status = 0;
  waitpid(process.pid, &status, 0);
  process.pid = -1;
  result.exited = WIFEXITED(status);
  // CODE is the exit status or the signal number; STATUS follows the shell convention, so SIGKILL
  // (9) gives 137.
  result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  result.status = result.exited ? result.code : 128 + result.code;
  return result;
}

RunResult run_in_child(const std::function<int()>& body, unsigned timeout_s) {
  // The child's own alarm ends it first; finish() only guards against one
  // that ignores it.
  Process process = spawn(
      [&] {
        // The child's alarm fires first; finish allows 10 s more before it kills the child itself.
        alarm(timeout_s);
        _exit(body());
      },
      static_cast<int>(timeout_s) + 10);
  return finish(process);
}

// Runs COMMAND through the shell and collects its whole output; returns -1 if popen fails or the
// command did not exit normally.
int run_command(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult run(const std::string& path, const RunOptions& options) {
  Process process = start(path, options);
  return finish(process);
}

// Asks xdotool every 100 ms for a visible window of PID; returns the first id printed, or an empty
// string once the time is up.
std::string wait_for_window(int pid, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    RunOptions search;
    search.args = {"search", "--onlyvisible", "--pid", std::to_string(pid)};
    search.timeout_seconds = 10;
    const RunResult found = run("/usr/bin/xdotool", search);
    const std::vector<std::string> ids = split_lines(found.out);
    if (!ids.empty()) return ids.front();
    usleep(100 * 1000);
  }
  return {};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

bool exists(const std::string& path) { return fs::exists(path); }

// getline drops the newlines, and a trailing newline adds no empty last line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ProbeRun::ProbeRun(const StageOptions& options) : dir(stage("nightjar_probe", options)) {}

ProbeRun::~ProbeRun() {
  if (!dir.empty()) remove_tree(dir);
}

// emplace leaves a CI value given by the caller untouched. The result is stored in the object, so
// the returned reference stays valid until the next run.
const RunResult& ProbeRun::run(std::vector<std::string> args, RunOptions options) {
  options.args = std::move(args);
  options.env.emplace("CI", "1");
  result = nj::test::run(path("nightjar_probe"), options);
  return result;
}

void ProbeRun::put(const std::string& name, const std::string& data) const {
  fs::create_directories(fs::path(path(name)).parent_path());
  write_file(path(name), data);
}

// Records whether NAME was set and to what, then sets it, or unsets it when VALUE is null.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = getenv(name);
  had_value_ = old != nullptr;
  if (had_value_) old_value_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// Puts back the recorded value, or unsets the variable if it was not set before.
ScopedEnv::~ScopedEnv() {
  if (had_value_) {
    setenv(name_.c_str(), old_value_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

namespace {

const char* const kSettingVariables[] = {
    "NIGHTJAR_WIDTH",         "NIGHTJAR_HEIGHT",        "NIGHTJAR_FULLSCREEN",  "NIGHTJAR_VSYNC",
    "NIGHTJAR_QUALITY",       "NIGHTJAR_NOSOUND",       "NIGHTJAR_BATCH",       "NIGHTJAR_CAPTURE_DIR",
    "NIGHTJAR_CAPTURE_FPS",   "NIGHTJAR_CAPTURE_START", "NIGHTJAR_CAPTURE_END", "NIGHTJAR_CAPTURE_EVERY",
    "NIGHTJAR_CAPTURE_LOADING",
    "NIGHTJAR_ASPECT",        "NIGHTJAR_RENDER_SCALE",
    "NIGHTJAR_CAPTURE_CATCHUP", "NIGHTJAR_CAPTURE_PROGRESS", "NIGHTJAR_OFFSCREEN",
    "NIGHTJAR_START", "NIGHTJAR_LOOP_START", "NIGHTJAR_LOOP_END", "NIGHTJAR_AV_OFFSET", "NIGHTJAR_AV_SYNC"};

}  // namespace

SettingsEnv::SettingsEnv(const EnvList& env) {
  // Every setting variable is cleared first, then ENV is applied on top; a name given again stacks
  // another ScopedEnv.
  for (const char* name : kSettingVariables) saved_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
  for (const auto& [name, value] : env) saved_.push_back(std::make_unique<ScopedEnv>(name, value.c_str()));
}

// Last in, first out: each variable ends as its first ScopedEnv found it.
SettingsEnv::~SettingsEnv() {
  while (!saved_.empty()) saved_.pop_back();
}

// True only when DISPLAY is set and non-empty.
bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace nj::test
