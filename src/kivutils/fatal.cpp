#include "kivutils/fatal.h"

namespace kivutils {

namespace {

FatalHandler fatal_handler = nullptr;

}  // namespace

FatalHandler set_fatal_handler(FatalHandler handler) {
  const FatalHandler previous = fatal_handler;
  fatal_handler = handler;
  return previous;
}

void offer_fatal_end(const FatalEnd& end) {
  if (fatal_handler != nullptr) fatal_handler(end);
}

}  // namespace kivutils
