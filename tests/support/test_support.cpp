#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"

namespace fs = std::filesystem;

namespace nj::test {

std::string build_dir() { return NIGHTJAR_BUILD_DIR; }

void init_runtime(int argc, char** argv) {
  static bool started = false;
  if (started) return;
  started = true;
  static char program[] = "test";
  static char* default_argv[] = {program, nullptr};
  if (argc == 0) {
    argc = 1;
    argv = default_argv;
  }
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  kivutils::SYSZLINIT();
}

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

bool have_data() {
  for (const char* folder : DATA_FOLDERS) {
    if (!fs::is_directory(fs::path(build_dir()) / folder)) return false;
  }
  return fs::exists(fs::path(build_dir()) / "Data" / "demo21.msd");
}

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
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  }
  return dir;
}

namespace {

void drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

Process start(const std::string& path, const RunOptions& options) {
  Process process;
  process.timeout_seconds = options.timeout_seconds;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return process;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    for (const auto& [key, value] : options.env) setenv(key.c_str(), value.c_str(), 1);
    for (const std::string& key : options.unset_env) unsetenv(key.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  process.pid = pid;
  process.out_fd = out_pipe[0];
  process.err_fd = err_pipe[0];
  return process;
}

RunResult finish(Process& process) {
  RunResult result;
  if (process.pid <= 0) return result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(process.timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[2] = {{process.out_fd, POLLIN, 0}, {process.err_fd, POLLIN, 0}};
    if (poll(fds, 2, 200) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        std::string& into = i == 0 ? result.out : result.err;
        const std::size_t before = into.size();
        drain(fds[i].fd, into);
        if (into.size() == before) (i == 0 ? out_open : err_open) = false;
      }
    }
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
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult run(const std::string& path, const RunOptions& options) {
  Process process = start(path, options);
  return finish(process);
}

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

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int status_for_message(std::string message) {
  if (!message.empty() && message.back() == '\n') message.pop_back();
  if (message.empty()) return kivutils::EXIT_CODE_NORMAL;
  if (message == kivutils::RUNTIME_ERROR_MESSAGE) return kivutils::EXIT_CODE_RUNTIME_ERROR;
  return kivutils::EXIT_CODE_FATAL_MESSAGE;
}

bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace nj::test
