#include "module_test_support.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace module_test {

std::string module_path(const std::string& name) { return std::string(NIGHTJAR_MODULE_DIR) + "/" + name + ".so"; }

Module::Module(const std::string& path, int flags) : handle(dlopen(path.c_str(), flags)) {}

Module::~Module() {
  if (handle != nullptr) dlclose(handle);
}

TempDir::TempDir() {
  char pattern[] = "/tmp/nightjar-modtest-XXXXXX";
  const char* made = mkdtemp(pattern);
  path = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (path != "/tmp") std::filesystem::remove_all(path, ignored);
}

std::string stage_module(const TempDir& dir, const std::string& name) {
  std::filesystem::create_directories(dir.file("Modules"));
  std::string target = dir.file("Modules/" + name + ".so");
  std::filesystem::copy_file(module_path(name), target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  for (const char* name : kSettingVariables) saved_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
  for (const auto& [name, value] : env) saved_.push_back(std::make_unique<ScopedEnv>(name, value.c_str()));
}

// Last in, first out: each variable ends as its first ScopedEnv found it.
SettingsEnv::~SettingsEnv() {
  while (!saved_.empty()) saved_.pop_back();
}

namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

}  // namespace

ChildResult run_in_child(const std::function<int()>& body, unsigned timeout_s) {
  int out_pipe[2], err_pipe[2];
  ChildResult result;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    alarm(timeout_s);
    _exit(body());
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Both pipes are read at once so a chatty child cannot block on either.
  std::thread err_reader([&] { result.err = drain(err_pipe[0]); });
  result.out = drain(out_pipe[0]);
  err_reader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return result;
}

int run_command(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace module_test
