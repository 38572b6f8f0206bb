// Helpers for the module tests: loading a module, temporary folders,
// environment changes and child processes.
#pragma once

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace module_test {

// Path of Modules/<name>.so in the build tree.
std::string module_path(const std::string& name);

// A dlopen handle that closes itself.
struct Module {
  void* handle = nullptr;

  Module() = default;
  Module(const std::string& path, int flags);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  void* symbol(const char* name) const { return handle != nullptr ? dlsym(handle, name) : nullptr; }
  template <class Fn>
  Fn get(const char* name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }
};

struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Copies Modules/<name>.so into <dir>/Modules/ and returns the copy's path.
// A copy is a separate library with its own state.
std::string stage_module(const TempDir& dir, const std::string& name);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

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

// Every NIGHTJAR_* setting of the window-manager module cleared, then `env`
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

struct ChildResult {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // exit code, or the signal number
  std::string out;
  std::string err;
};

// Runs `body` in a forked child with stdout and stderr captured; its result
// is the exit code. A child still running after `timeout_s` is killed with
// SIGALRM.
ChildResult run_in_child(const std::function<int()>& body, unsigned timeout_s = 20);

// Output of a shell command (stdout), with its exit status.
int run_command(const std::string& command, std::string* output = nullptr);

}  // namespace module_test
