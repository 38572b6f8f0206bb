#include "kivutils/logger.h"

#include <cstdio>

#include "kivutils/base.h"
#include "kivutils/misc.h"

namespace logger {

bool DVERB = false;
std::string DFILE = "debug.log";
bool DCONSOLE = false;

namespace {

bool is_verbose_switch(const std::string& arg) { return arg == "-v" || arg == "-V"; }
bool is_console_switch(const std::string& arg) { return arg == "-c" || arg == "-C"; }

// Room for the terminating zero in a 255-character string.
constexpr std::size_t LOG_TEXT_MAX = 254;

bool log_started = false;

}  // namespace

void LOGINIT() {
  for (int i = 0; i <= kivutils::param_count(); ++i) {
    const std::string arg = kivutils::param_str(i);
    if (is_verbose_switch(arg)) DVERB = true;
    if (is_console_switch(arg)) DCONSOLE = true;
  }
  if (DCONSOLE) DVERB = true;
  if (!DVERB) return;
  if (std::FILE* f = std::fopen(DFILE.c_str(), "wb")) std::fclose(f);
  if (kivutils::DBGINIT) kivutils::DBGINIT(DFILE.c_str(), DCONSOLE ? 1 : 0);
  log_started = true;
}

const char* active_log_file() { return DVERB && log_started ? DFILE.c_str() : nullptr; }

void LOG(std::string_view STR) {
  if (!DVERB || !log_started || !kivutils::DBGLOG) return;
  const std::string text(STR.substr(0, LOG_TEXT_MAX));
  kivutils::DBGLOG(text.c_str());
}

}  // namespace logger
