// Runs the sync unit the way the program does, so that tests can watch its
// fatal roads from outside:
//
//   test_sync_probe load FILE          load a sync file
//   test_sync_probe rescale FILE MS    load it, then rescale to MS
//
// Prints "loaded" when the operations return. Append "-v" for a debug.log.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kivmusicsync/kivmusicsync.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  const std::string scenario = argc > 1 ? argv[1] : "";
  kivmusicsync::MSLOADSYNCDATA(argc > 2 ? argv[2] : "");
  if (scenario == "rescale") kivmusicsync::MSRESCALETIME(std::atoi(argc > 3 ? argv[3] : "0"));
  std::printf("loaded\n");
  return 0;
}
