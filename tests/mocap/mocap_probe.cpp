// Loads a motion-capture file the way the program does, so that tests can
// watch its fatal roads from outside:  test_mocap_probe FILE [-v]
// Prints "loaded" when the load returns.
#include <cstdio>

#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "mocap/mocap_io.h"

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  mocap_io::MOCAP_SCENE take{};
  mocap_io::MOCAP_LOAD(take, argc > 1 ? argv[1] : "");
  std::printf("loaded\n");
  mocap_io::MOCAP_FREE(take);
  return 0;
}
