#include "kivutils/sys.h"

#include <cstdlib>

#include "logger.h"

namespace kivutils {

TEILISTENTRY INITLIST[SYS_SLOTS];
TEILISTENTRY EXITLIST[SYS_SLOTS];
bool INITSYSINITIALIZED = false;
bool EXITSYSINITIALIZED = false;
std::string BASEDIR;

namespace {

std::string cut_name(std::string_view name) {
  return std::string(name.substr(0, TEINAME_MAX));
}

void clear_table(TEILISTENTRY (&table)[SYS_SLOTS]) {
  for (TEILISTENTRY& slot : table) slot = TEILISTENTRY{};
}

void put_slot(TEILISTENTRY (&table)[SYS_SLOTS], std::string name, int32_t level, TEIPROC proc) {
  TEILISTENTRY& slot = table[level];
  slot.NAME = std::move(name);
  slot.PROC = proc;
  slot.DEL = false;
}

void remove_first(TEILISTENTRY (&table)[SYS_SLOTS], std::string_view name) {
  // Free slots take part: a removed slot keeps its name and is found again.
  const std::string wanted = cut_name(name);
  for (TEILISTENTRY& slot : table) {
    if (slot.NAME == wanted) {
      slot.DEL = true;
      return;
    }
  }
}

}  // namespace

void REGISTERINITPROC(std::string_view NAME, int32_t LEVEL, TEIPROC PROC) {
  std::string name = cut_name(NAME);
  if (!INITSYSINITIALIZED) {
    clear_table(INITLIST);
    INITSYSINITIALIZED = true;
  }
  logger::LOG("[init] register proc: " + name);
  put_slot(INITLIST, std::move(name), LEVEL, PROC);
}

void REGISTEREXITPROC(std::string_view NAME, int32_t LEVEL, TEIPROC PROC) {
  std::string name = cut_name(NAME);
  if (!EXITSYSINITIALIZED) {
    clear_table(EXITLIST);
    EXITSYSINITIALIZED = true;
  }
  put_slot(EXITLIST, std::move(name), LEVEL, PROC);
}

void REMOVEINITPROC(std::string_view NAME) { remove_first(INITLIST, NAME); }
void REMOVEEXITPROC(std::string_view NAME) { remove_first(EXITLIST, NAME); }

void SYSINIT() {
  logger::LOG("[init] initialize subsystems!");
  for (int slot = 0; slot < SYS_SLOTS; ++slot) {
    const TEILISTENTRY& entry = INITLIST[slot];
    if (entry.DEL) continue;
    logger::LOG("[init] -------------------------");
    logger::LOG("[init] call : " + entry.NAME);
    entry.PROC();
  }
}

void SYSEXIT(int32_t EXITNUM) {
  logger::LOG("[exit] -------------------------");
  for (int slot = SYS_SLOTS - 1; slot >= 0; --slot) {
    TEILISTENTRY& entry = EXITLIST[slot];
    if (entry.DEL) continue;
    logger::LOG("[exit] call : " + entry.NAME);
    // An exit procedure runs once even when SYSEXIT is re-entered from a
    // failing exit procedure.
    entry.DEL = true;
    entry.PROC();
  }
  std::exit(static_cast<int>(static_cast<uint32_t>(EXITNUM) & 0xFFu));
}

}  // namespace kivutils
