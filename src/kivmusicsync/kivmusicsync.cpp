#include "kivmusicsync/kivmusicsync.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace kivmusicsync {

// Events are read and written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

TMUSICSYNC MUSICSYNC{};
TINSTRUMENT* INSTRUMENTS = nullptr;
uint8_t INSTRUMENTNUM = 0;
TCONTROLLER CONTROLLERS[CONTROLLER_COUNT]{};

namespace {

using kivutils::int_to_str;

constexpr int64_t HEADER_BYTES = 256 + 5 * 4;

std::string sync_file;  // the loaded file, for messages

[[noreturn]] void sync_corrupt(std::string_view what) {
  kivutils::MSGBOX("Sync file (" + sync_file + ") is corrupt: " + std::string(what));
}


// General-heap block of COUNT elements (at least one byte), zero-filled.
template <class T>
T* heap_array(int64_t count) {
  void* block = std::calloc(static_cast<std::size_t>(count) * sizeof(T) + 1, 1);
  if (!block) sync_corrupt("it does not fit in memory.");
  return static_cast<T*>(block);
}

void check_header(const TMUSICSYNC& s, int64_t file_size) {
  if (s.TRACKNUM < 0 || s.TRACKNUM > MAX_TRACKS) {
    sync_corrupt("it has " + int_to_str(s.TRACKNUM) + " tracks (at most " +
                 int_to_str(MAX_TRACKS) + ").");
  }
  const int64_t needed = 256 * static_cast<int64_t>(s.TRACKNUM) + 8 * static_cast<int64_t>(s.EVENTNUM);
  if (s.EVENTNUM < 0 || needed > file_size - HEADER_BYTES) {
    sync_corrupt(int_to_str(s.TRACKNUM) + " tracks and " + int_to_str(s.EVENTNUM) +
                 " events do not fit in the file.");
  }
  if (s.LENGTH <= 0) sync_corrupt("the length of the piece is " + int_to_str(s.LENGTH) + ".");
}

bool is_note(uint8_t type) { return type == EVENT_NOTE_ON || type == EVENT_NOTE_OFF; }

void check_events(const TMUSICSYNC& s) {
  for (int32_t i = 0; i < s.EVENTNUM; ++i) {
    const TSYNCDATA& e = s.EVENTS[i];
    const std::string label = "event " + int_to_str(i);
    if (is_note(e.EVENTTYPE) && e.EVENTTRACK >= s.TRACKNUM) {
      sync_corrupt(label + " plays on track " + int_to_str(e.EVENTTRACK) + " of " +
                   int_to_str(s.TRACKNUM) + ".");
    }
    if (is_note(e.EVENTTYPE) && e.PARAM1 >= NOTES) {
      sync_corrupt(label + " plays note " + int_to_str(e.PARAM1) + " (at most " +
                   int_to_str(NOTES - 1) + ").");
    }
    if (e.EVENTTYPE == EVENT_CONTROLLER && e.PARAM1 >= CONTROLLER_COUNT) {
      sync_corrupt(label + " sets controller " + int_to_str(e.PARAM1) + " (at most " +
                   int_to_str(CONTROLLER_COUNT - 1) + ").");
    }
  }
}

void prepare_instruments() {
  INSTRUMENTNUM = static_cast<uint8_t>(MUSICSYNC.TRACKNUM & 0xFF);
  INSTRUMENTS = heap_array<TINSTRUMENT>(INSTRUMENTNUM);
  for (int i = 0; i < INSTRUMENTNUM; ++i) {
    INSTRUMENTS[i].NAME = MUSICSYNC.TRACKS[i].NAME;
    INSTRUMENTS[i].ACTIVE = false;
    std::memset(INSTRUMENTS[i].KEYS, 0, sizeof INSTRUMENTS[i].KEYS);
  }
  for (TCONTROLLER& c : CONTROLLERS) c = {0, false};
  for (int32_t i = 0; i < MUSICSYNC.EVENTNUM; ++i) {
    const TSYNCDATA& e = MUSICSYNC.EVENTS[i];
    if (is_note(e.EVENTTYPE)) INSTRUMENTS[e.EVENTTRACK].ACTIVE = true;
    if (e.EVENTTYPE == EVENT_CONTROLLER) CONTROLLERS[e.PARAM1].ACTIVE = true;
  }
}

}  // namespace

void MSLOADSYNCDATA(std::string_view FILENAME) {
  MSFREESYNCDATA();  // a second load replaces the first
  sync_file = std::string(FILENAME);
  kivutils::RtFile f;
  kivutils::rt_reset(f, FILENAME);
  TMUSICSYNC& s = MUSICSYNC;
  kivutils::rt_read(f, s.NAME.image, sizeof s.NAME.image);
  s.BPM = kivutils::rt_read_int32(f);
  s.DTIME = kivutils::rt_read_int32(f);
  s.TRACKNUM = kivutils::rt_read_int32(f);
  s.LENGTH = kivutils::rt_read_int32(f);
  s.EVENTNUM = kivutils::rt_read_int32(f);
  check_header(s, kivutils::rt_size(f));

  s.TRACKS = heap_array<TSYNCTRACK>(s.TRACKNUM);
  s.EVENTS = heap_array<TSYNCDATA>(s.EVENTNUM);
  kivutils::rt_read(f, s.TRACKS, static_cast<std::size_t>(s.TRACKNUM) * sizeof(TSYNCTRACK));
  kivutils::rt_read(f, s.EVENTS, static_cast<std::size_t>(s.EVENTNUM) * sizeof(TSYNCDATA));
  kivutils::rt_close(f);

  check_events(s);
  prepare_instruments();
}

void MSRESCALETIME(int32_t MUSICLENGTH) {
  if (MUSICLENGTH <= 0) {
    kivutils::MSGBOX("Sync file (" + sync_file + ") cannot be fitted to a soundtrack of " +
                     int_to_str(MUSICLENGTH) + " ms.");
  }
  const auto ratio = static_cast<float>(static_cast<double>(MUSICSYNC.LENGTH) / MUSICLENGTH);
  if (!(ratio > 0)) return;  // nothing loaded
  for (int32_t i = 0; i < MUSICSYNC.EVENTNUM; ++i) {
    int32_t& time = MUSICSYNC.EVENTS[i].EVENTTIME;
    // Truncated toward zero; times past the 32-bit range (a tiny piece length
    // stretched over a long soundtrack) stop at its ends.
    const double scaled = std::trunc(static_cast<double>(time) / static_cast<double>(ratio));
    if (scaled >= std::numeric_limits<int32_t>::max()) {
      time = std::numeric_limits<int32_t>::max();
    } else if (scaled <= std::numeric_limits<int32_t>::min()) {
      time = std::numeric_limits<int32_t>::min();
    } else {
      time = static_cast<int32_t>(scaled);
    }
  }
}

void MSPROCESSMESSAGES(int32_t TIME) {
  for (TCONTROLLER& c : CONTROLLERS) c.VALUE = 0;
  for (int i = 0; i < INSTRUMENTNUM; ++i) std::memset(INSTRUMENTS[i].KEYS, 0, 16);
  const TSYNCDATA* events = MUSICSYNC.EVENTS;
  for (int32_t i = 0; i < MUSICSYNC.EVENTNUM && events[i].EVENTTIME <= TIME; ++i) {
    const TSYNCDATA& e = events[i];
    const uint8_t bit = static_cast<uint8_t>(1u << (e.PARAM1 & 7));
    switch (e.EVENTTYPE) {
      case EVENT_NOTE_ON:
        if (e.EVENTTRACK < INSTRUMENTNUM && e.PARAM1 < NOTES) {
          INSTRUMENTS[e.EVENTTRACK].KEYS[e.PARAM1 >> 3] |= bit;
        }
        break;
      case EVENT_NOTE_OFF:
        if (e.EVENTTRACK < INSTRUMENTNUM && e.PARAM1 < NOTES) {
          INSTRUMENTS[e.EVENTTRACK].KEYS[e.PARAM1 >> 3] ^= bit;
        }
        break;
      case EVENT_CONTROLLER:
        if (e.PARAM1 < CONTROLLER_COUNT) CONTROLLERS[e.PARAM1].VALUE = e.PARAM2;
        break;
      default: break;
    }
  }
}

void MSFREESYNCDATA() {
  std::free(MUSICSYNC.TRACKS);
  std::free(MUSICSYNC.EVENTS);
  std::free(INSTRUMENTS);
  MUSICSYNC.TRACKS = nullptr;
  MUSICSYNC.EVENTS = nullptr;
  MUSICSYNC.TRACKNUM = 0;
  MUSICSYNC.EVENTNUM = 0;
  INSTRUMENTS = nullptr;
  INSTRUMENTNUM = 0;
}

bool key_down(const TINSTRUMENT& instrument, int note) {
  return note >= 0 && note < NOTES && (instrument.KEYS[note >> 3] >> (note & 7) & 1) != 0;
}

void write_sync_file(const TMUSICSYNC& SYNC, std::string_view FILENAME) {
  if (SYNC.TRACKNUM < 0 || SYNC.EVENTNUM < 0 || (SYNC.TRACKNUM > 0 && !SYNC.TRACKS) ||
      (SYNC.EVENTNUM > 0 && !SYNC.EVENTS)) {
    kivutils::MSGBOX("Sync file (" + std::string(FILENAME) + ") cannot be written: " +
                     int_to_str(SYNC.TRACKNUM) + " tracks and " + int_to_str(SYNC.EVENTNUM) +
                     " events.");
  }
  kivutils::RtFile f;
  kivutils::rt_rewrite(f, FILENAME);
  kivutils::rt_write(f, SYNC.NAME.image, sizeof SYNC.NAME.image);
  kivutils::rt_write_int32(f, SYNC.BPM);
  kivutils::rt_write_int32(f, SYNC.DTIME);
  kivutils::rt_write_int32(f, SYNC.TRACKNUM);
  kivutils::rt_write_int32(f, SYNC.LENGTH);
  kivutils::rt_write_int32(f, SYNC.EVENTNUM);
  if (SYNC.TRACKNUM > 0) {
    kivutils::rt_write(f, SYNC.TRACKS, static_cast<std::size_t>(SYNC.TRACKNUM) * sizeof(TSYNCTRACK));
  }
  if (SYNC.EVENTNUM > 0) {
    kivutils::rt_write(f, SYNC.EVENTS, static_cast<std::size_t>(SYNC.EVENTNUM) * sizeof(TSYNCDATA));
  }
  kivutils::rt_close(f);
}

}  // namespace kivmusicsync
