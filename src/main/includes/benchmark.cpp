#include "main/includes/benchmark.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "gl/gl.h"
#include "kivutils/cpu.h"
#include "kivutils/kivutils.h"
#include "kivutils/logger.h"
#include "main/includes/vars.h"

namespace demo {

kivutils::PString BENCHMARKRESULT{};
kivutils::ZPACK BENCHMARKRESULTCOMPRESSED{};
int32_t PACKERROR = 0;

namespace {

#ifdef _WIN32
constexpr const char* PLATFORM_WORD = "Windows;";
#else
constexpr const char* PLATFORM_WORD = "Linux;";
#endif

std::string gl_string(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(gl::GLGETSTRING(name));
  return text ? text : "";
}

std::string dec(int64_t value) { return kivutils::int_to_str(value); }

std::string quality_name() {
  const int32_t quality = kivutils::WMGETQUALITY();
  return quality >= 0 && quality <= 2 ? TEXTUREQUALITY[quality] : dec(quality);
}

std::string user_data_folder() {
#ifdef _WIN32
  const char* base = std::getenv("LOCALAPPDATA");
  return base != nullptr && *base != '\0' ? std::string(base) + "\\nightjar" : std::string();
#else
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/nightjar";
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.local/share/nightjar" : std::string();
#endif
}

// The folder the result files went to when it is not the program's own.
std::string g_elsewhere;

void write_result_record() {
  BENCHMARKRESULT = kivutils::make_pstring(benchmark_result_line());
  PACKERROR = kivutils::ZCOMPRESS(BENCHMARKRESULT.image, sizeof BENCHMARKRESULT.image,
                                  BENCHMARKRESULTCOMPRESSED);
  kivutils::RtFile file;
  create_benchmark_file(file, "benchmarkresult.dat");
  // Written whatever the compression said; the buffer stays until the end.
  if (BENCHMARKRESULTCOMPRESSED.BUFFER && BENCHMARKRESULTCOMPRESSED.CSIZE > 0) {
    kivutils::rt_write(file, BENCHMARKRESULTCOMPRESSED.BUFFER,
                       static_cast<std::size_t>(BENCHMARKRESULTCOMPRESSED.CSIZE));
  }
  kivutils::rt_close(file);
}

void write_report() {
  kivutils::RtFile file;
  create_benchmark_file(file, "benchmarkresult.txt");
  for (const std::string& line : benchmark_report_lines(BENCHMARKRESULT.str())) {
    kivutils::rt_write_line(file, line);
  }
  kivutils::rt_close(file);
}

}  // namespace

std::string create_benchmark_file(kivutils::RtFile& file, const std::string& name) {
  // Once a file went elsewhere the rest follow it, so the results stay together.
  if (g_elsewhere.empty() && kivutils::rt_rewrite_try(file, name)) return name;
  const std::string folder = user_data_folder();
  if (folder.empty()) {  // nowhere else: the usual error
    kivutils::rt_rewrite(file, name);
    return name;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (std::filesystem::path(folder) / name).string();
  kivutils::rt_rewrite(file, path);
  if (g_elsewhere != folder) {
    logger::LOG("[main] the program's folder cannot be written; benchmark files go to " + folder);
  }
  g_elsewhere = folder;
  return path;
}

std::string frame_rate_text(int32_t frames, double seconds) {
  return kivutils::float_to_str(frames / seconds, 4);
}

std::string benchmark_result_line() {
  std::string line = PLATFORM_WORD + dec(kivutils::WMGETWIDTH()) + "x" +
                     dec(kivutils::WMGETHEIGHT()) + "x" + dec(kivutils::WMGETDEPTH()) + " bpp;" +
                     dec(kivutils::WMGETQUALITY()) + ";" + kivutils::CPUNAME + ";" +
                     kivutils::CPUMANUFACTURER + ";" + dec(kivutils::CPURATING) + ";" +
                     gl_string(GL_VENDOR) + ";" + gl_string(GL_RENDERER) + ";" +
                     gl_string(GL_VERSION);
  for (const int32_t* frames : PART_COUNTERS) line += ";" + dec(*frames);
  line += ";" + dec(RENDEREDFRAMES);
  line += ";" + dec(static_cast<int64_t>(std::nearbyint(kivutils::GETTIME() / 1000.0)));
  return line.substr(0, 255);
}

std::vector<std::string> benchmark_report_lines(const std::string& result_line) {
  std::vector<std::string> lines = {
      "\"nightjar\" - velvet!orbitals benchmarking results",
      "",
      "Screen geometry  : " + dec(kivutils::WMGETWIDTH()) + "x" + dec(kivutils::WMGETHEIGHT()) +
          "x" + dec(kivutils::WMGETDEPTH()) + " bpp",
      "CPU Name         : " + kivutils::CPUNAME,
      "CPU Manufacturer : " + kivutils::CPUMANUFACTURER,
      "CPU Rating       : " + dec(kivutils::CPURATING) + " Mhz",
      "Renderer device  : " + gl_string(GL_VENDOR) + " / " + gl_string(GL_RENDERER) + " / " +
          gl_string(GL_VERSION),
      "Texture quality  : " + quality_name(),
      " ",
  };
  for (int i = 0; i < PART_COUNT; ++i) {
    std::string label = PART_NAMES[i];
    label.resize(24, ' ');  // the rates line up after the longest name
    lines.push_back(label + ": " + frame_rate_text(*PART_COUNTERS[i], part_seconds(PARTS[i])) + " fps");
  }
  lines.push_back(" ");
  lines.push_back("Overall                 : " + frame_rate_text(RENDEREDFRAMES, DEMO_SECONDS) +
                  " fps");
  lines.push_back(" ");
  lines.push_back(
      "The program created a \"benchmarkresult.dat\", please send this dat file to");
  lines.push_back(std::string("email: ") + BENCHMARK_CONTACT +
                  ". Do not send this txt file, we need only the dat.");
  lines.push_back("");
  lines.push_back("The dat file contains the following data encoded:");
  lines.push_back(result_line);
  lines.push_back("");
  lines.push_back("");
  return lines;
}

void write_benchmark_results() {
  write_result_record();
  write_report();
  std::string results = "Results: " + S;
  if (!g_elsewhere.empty()) results += "\n\nThe result files are in " + g_elsewhere + ".";
  kivutils::end_with_message(results, kivutils::EXIT_CODE_NORMAL);
}

}  // namespace demo
