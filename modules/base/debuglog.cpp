#include "debuglog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace base_log {
namespace {

FILE* g_file = nullptr;
bool g_console = false;
bool g_open_called = false;

void write_to(FILE* stream, const char* text) {
  std::fputs(text, stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void open_log(const char* file, bool console) {
  if (g_file != nullptr) {
    std::fclose(g_file);
    g_file = nullptr;
  }
  g_open_called = true;
  g_console = console;
  if (file == nullptr) return;
  g_file = std::fopen(file, "a");
  if (g_file == nullptr) std::fprintf(stderr, "log file %s cannot be opened; logging to it is off\n", file);
}

void write_line(const char* text) {
  if (!g_open_called) return;
  if (text == nullptr) text = "";
  if (g_file != nullptr) write_to(g_file, text);
  if (g_console) write_to(stdout, text);
}

void trace_lookup(const char* name) {
  static const bool tracing = [] {
    const char* env = std::getenv("NIGHTJAR_LOG_PROCS");
    return env != nullptr && std::string(env) == "1";
  }();
  if (tracing) write_line((std::string("[base] dlGetProc: ") + (name != nullptr ? name : "")).c_str());
}

}  // namespace base_log
