#include "module_test_support.h"

#include <filesystem>

namespace module_test {

std::string module_path(const std::string& name) { return std::string(NIGHTJAR_MODULE_DIR) + "/" + name + ".so"; }

Module::Module(const std::string& path, int flags) : handle(dlopen(path.c_str(), flags)) {}

Module::~Module() {
  if (handle != nullptr) dlclose(handle);
}

std::string stage_module(const TempDir& dir, const std::string& name) {
  std::filesystem::create_directories(dir.file("Modules"));
  std::string target = dir.file("Modules/" + name + ".so");
  std::filesystem::copy_file(module_path(name), target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace module_test
