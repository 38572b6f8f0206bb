// Helpers for the module tests: loading a module from the build tree or a
// staged copy. Temp folders, files, the environment and child processes come
// from the shared test support (test_support.h), named here as the module
// tests know them.
#pragma once

#include <dlfcn.h>

#include <string>

#include "test_support.h"

namespace module_test {

using nj::test::EnvList;
using nj::test::read_file;
using nj::test::run_command;
using nj::test::run_in_child;
using nj::test::ScopedEnv;
using nj::test::SettingsEnv;
using nj::test::TempDir;
using nj::test::write_file;
using ChildResult = nj::test::RunResult;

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

// Copies Modules/<name>.so into <dir>/Modules/ and returns the copy's path.
// A copy is a separate library with its own state.
std::string stage_module(const TempDir& dir, const std::string& name);

}  // namespace module_test
