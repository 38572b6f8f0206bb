/*
 * Prepares the loaders' runtime and their input files: survives calls start before every body, so
 * zlib is bound before a loader runs, and write_input turns fuzz bytes into a file path.
 */
#include "fuzz_harness.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "kivutils/misc.h"
#include "kivutils/z.h"
#include "test_support.h"

namespace fuzz {

void start() {
  kivutils::FILEMODE = 0;
  kivutils::ZCFUNC = compress2;
  kivutils::ZUFUNC = uncompress;
}

bool survives(const std::function<void()>& body) {
  start();
  return !nj::test::catch_fatal(body);
}

std::string write_input(const std::string& name, const uint8_t* data, std::size_t size) {
  // Chosen once per process; the pid in the name keeps parallel workers apart, and each call with
  // the same name overwrites that file.
  static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string path = dir + "/nightjar-fuzz-" + std::to_string(getpid()) + "-" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fuzz
