// Runs runtime_probe in a staged copy of the program folder, so each test has
// its own debug.log and memdebug.txt.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace nj::test {

struct ProbeRun {
  std::string dir;  // the staged folder (removed by the destructor)
  RunResult result;
  std::string log() const { return read_file(dir + "/debug.log"); }
  std::vector<std::string> log_lines() const { return split_lines(log()); }
  bool has(const std::string& file) const { return exists(dir + "/" + file); }
  std::string file(const std::string& name) const { return read_file(dir + "/" + name); }
  ~ProbeRun() { if (!dir.empty()) remove_tree(dir); }
};

inline void run_probe(ProbeRun& probe, std::vector<std::string> args,
                      RunOptions options = {}) {
  probe.dir = stage("runtime_probe");
  options.args = std::move(args);
  options.env.emplace("CI", "1");
  probe.result = run(probe.dir + "/runtime_probe", options);
}

}  // namespace nj::test
