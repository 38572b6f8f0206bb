// benchmark — the result record and report written after a complete "-bmark" run.
#pragma once

#include <string>
#include <vector>

#include "kivutils/misc.h"
#include "kivutils/pstring.h"
#include "kivutils/z.h"
#include "main/includes/parts.h"

namespace demo {

extern kivutils::PString BENCHMARKRESULT;  // held as its 256-byte image
extern kivutils::ZPACK BENCHMARKRESULTCOMPRESSED;
extern int32_t PACKERROR;

inline constexpr const char* BENCHMARK_CONTACT = "bench@nightjar.invalid";

// The timeline's parts by number (1 to 8 at 0 to 7), as the reports name them.
#define NIGHTJAR_PART_NAME(number, name, ...) name,
inline constexpr const char* PART_NAMES[] = {NIGHTJAR_PARTS(NIGHTJAR_PART_NAME)};
#undef NIGHTJAR_PART_NAME

// Creates the benchmark file NAME in the program's folder or, when that
// cannot be written, in the user's data folder ($XDG_DATA_HOME/nightjar,
// ~/.local/share/nightjar by default; %LOCALAPPDATA%\nightjar on Windows), so
// that a long run's results are not lost. Returns the path written to; a
// failure in both places is the run-time error of any failed write.
std::string create_benchmark_file(kivutils::RtFile& file, const std::string& name);

// The one-line result record ("Linux;800x600x24 bpp;0;...").
std::string benchmark_result_line();
// The 27 lines of "benchmarkresult.txt" for RESULT_LINE.
std::vector<std::string> benchmark_report_lines(const std::string& result_line);
// A frame count divided by a part length in seconds, with four decimals.
std::string frame_rate_text(int32_t frames, double seconds);

// Writes "benchmarkresult.dat" and "benchmarkresult.txt" and ends the program
// with the statistics in a message box.
[[noreturn]] void write_benchmark_results();

}  // namespace demo
