// logger — decides from the command line whether the program logs, prepares
// "debug.log" and hands every text to the Base module's log writer.
#pragma once

#include <string>
#include <string_view>

namespace logger {

extern bool DVERB;         // logging is on ("-v"/"-V", or "-c"/"-C")
extern std::string DFILE;  // "debug.log", relative to the executable's directory
extern bool DCONSOLE;      // the log is copied to the console ("-c"/"-C")

// Reads the switches, empties the log file and opens the Base module's log.
// Called once at the end of BASEINIT.
void LOGINIT();

// Logs one text as one line. Costs one test when logging is off; texts logged
// before LOGINIT are dropped. The text is cut to 254 characters.
void LOG(std::string_view STR);

// The log file's name while the log is open, else null: for the run-time error
// report, which must write without the Base module's writer.
const char* active_log_file();

}  // namespace logger
