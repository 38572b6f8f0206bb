// kivmusicsync — the music sync file (".msd") and the per-frame rebuild of
// which keys every instrument holds down and what value every controller has.
//
// The file: a 256-byte name image, BPM, DTIME, TRACKNUM, LENGTH, EVENTNUM
// (int32, little-endian), TRACKNUM 256-byte track names, then EVENTNUM 8-byte
// events in ascending time. After loading, MSRESCALETIME maps the file's time
// base onto the soundtrack's milliseconds once; MSPROCESSMESSAGES then replays
// the events up to a time every frame, so its result depends on that time
// alone. A missing file or a short header ends the program through the
// run-time error report; a damaged file (counts it cannot hold, events outside
// the tracks, notes or controllers, a zero length) through kivutils::MSGBOX.
#pragma once

#include <cstdint>
#include <string_view>

#include "kivutils/pstring.h"

namespace kivmusicsync {

// Event types; all others are ignored.
inline constexpr uint8_t EVENT_NOTE_ON = 1;
inline constexpr uint8_t EVENT_NOTE_OFF = 2;   // toggles the key
inline constexpr uint8_t EVENT_CONTROLLER = 3;

inline constexpr int NOTES = 128;
inline constexpr int CONTROLLER_COUNT = 120;
inline constexpr int MAX_TRACKS = 255;  // instruments are counted in one byte

struct TSYNCDATA {
  int32_t EVENTTIME;  // file time base until rescaled, then milliseconds
  uint8_t EVENTTYPE;
  uint8_t EVENTTRACK;  // instrument index
  uint8_t PARAM1;      // note or controller number
  uint8_t PARAM2;      // controller value
};

struct TSYNCTRACK {
  kivutils::PString NAME;
};

struct TMUSICSYNC {
  kivutils::PString NAME;
  int32_t BPM;    // kept, read by nothing
  int32_t DTIME;  // kept, read by nothing
  int32_t TRACKNUM;
  int32_t LENGTH;  // length of the piece in the file's time base
  int32_t EVENTNUM;
  TSYNCTRACK* TRACKS;  // TRACKNUM
  TSYNCDATA* EVENTS;   // EVENTNUM
};

struct TINSTRUMENT {
  kivutils::PString NAME;
  uint8_t KEYS[16];  // note n is bit n mod 8 of byte n div 8
  bool ACTIVE;       // the file has notes for it
};

struct TCONTROLLER {
  uint8_t VALUE;
  bool ACTIVE;  // the file has events for it
};

static_assert(sizeof(TSYNCDATA) == 8 && sizeof(TSYNCTRACK) == 256);

extern TMUSICSYNC MUSICSYNC;
extern TINSTRUMENT* INSTRUMENTS;  // INSTRUMENTNUM, one per track
extern uint8_t INSTRUMENTNUM;
extern TCONTROLLER CONTROLLERS[CONTROLLER_COUNT];

// Loads FILENAME into MUSICSYNC and prepares the instruments and controllers.
void MSLOADSYNCDATA(std::string_view FILENAME);
// Rescales every event time to milliseconds of a soundtrack MUSICLENGTH ms
// long. Called once after loading.
void MSRESCALETIME(int32_t MUSICLENGTH);
// Rebuilds every instrument's keys and every controller's value for TIME.
void MSPROCESSMESSAGES(int32_t TIME);
// Releases the arrays of the loaded file.
void MSFREESYNCDATA();

// True when note NOTE of INSTRUMENT is down.
bool key_down(const TINSTRUMENT& instrument, int note);

// Writes SYNC as a sync file FILENAME (replacing it), the layout
// MSLOADSYNCDATA reads. Counts must be 0 or more and match their arrays.
void write_sync_file(const TMUSICSYNC& SYNC, std::string_view FILENAME);

}  // namespace kivmusicsync
