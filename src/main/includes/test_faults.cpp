#include "main/includes/test_faults.h"

#ifdef NIGHTJAR_TEST_FAULTS
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#endif

namespace demo {

#ifdef NIGHTJAR_TEST_FAULTS
namespace {

constexpr int32_t FAULT_FRAME = 2;

// An address in the never-mapped first page, read at run time so that the
// compiler cannot see the invalid store coming and drop it.
volatile uintptr_t page_zero_address = 16;

void write_to_page_zero() { *reinterpret_cast<volatile int*>(page_zero_address) = 1; }

// Both operands volatile: a constant one lets the compiler replace the
// division by a comparison.
void divide_by_zero() {
  volatile int32_t dividend = 1, divisor = 0;
  volatile int32_t quotient = dividend / divisor;
  (void)quotient;
}

// Eight small blocks are freed (the eighth goes to a fastbin once the thread's
// cache holds seven), the eighth's link is spoiled, and taking them back makes
// glibc find the spoiled link inside malloc, with the arena locked, and abort
// there. Whatever the report allocates after that waits for that lock forever.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wuse-after-free"
void abort_inside_the_allocator() {
  void* volatile blocks[8];
  for (auto& block : blocks) block = std::malloc(24);
  for (auto& block : blocks) std::free(block);
  // Volatile: a store into freed memory is otherwise dropped as dead.
  *static_cast<volatile uintptr_t*>(blocks[7]) = 1;
  for (auto& block : blocks) block = std::malloc(24);
}
#pragma GCC diagnostic pop

}  // namespace

void raise_test_fault(int32_t rendered_frames) {
  static const char* const fault = std::getenv("NIGHTJAR_TEST_FAULT");
  if (fault == nullptr || rendered_frames != FAULT_FRAME) return;
  if (std::strcmp(fault, "segv") == 0) write_to_page_zero();
  if (std::strcmp(fault, "divide") == 0) divide_by_zero();
  if (std::strcmp(fault, "abort") == 0) std::abort();
  if (std::strcmp(fault, "exception") == 0) throw std::runtime_error("nobody catches this");
  if (std::strcmp(fault, "allocator") == 0) abort_inside_the_allocator();
}

void raise_test_signal_at_start() {
  const char* fault = std::getenv("NIGHTJAR_TEST_FAULT");
  if (fault != nullptr && std::strcmp(fault, "sigterm-at-start") == 0) std::raise(SIGTERM);
}

#else

void raise_test_fault(int32_t) {}
void raise_test_signal_at_start() {}

#endif

}  // namespace demo
