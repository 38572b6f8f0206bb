// fuzz_sync: any bytes as a music sync file. A file that loads is rescaled
// and dispatched at times around its events, as the main loop does.
#include "fuzz_harness.h"
#include "kivmusicsync/kivmusicsync.h"

using namespace kivmusicsync;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("piece.msd", data, size);
  fuzz::survives([&] {
    MSLOADSYNCDATA(path);
    const int32_t last = MUSICSYNC.EVENTNUM > 0 ? MUSICSYNC.EVENTS[MUSICSYNC.EVENTNUM - 1].EVENTTIME : 0;
    for (int32_t time : {-1, 0, last / 2, last, 2147483647}) MSPROCESSMESSAGES(time);
    MSRESCALETIME(282000);
    for (int32_t time : {-2147483647 - 1, 0, 1000, 141000, 282000}) MSPROCESSMESSAGES(time);
  });
  MSFREESYNCDATA();
  return 0;
}
