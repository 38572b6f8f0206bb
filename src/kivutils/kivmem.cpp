#include "kivutils/kivmem.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

namespace kivmem {

TMEMLIST* MEMORY = nullptr;
bool MEM_DEBUG = false;

namespace {

// The copy in front of the caller's data is padded so the caller's data stays
// aligned for any scalar type.
constexpr std::size_t HEADER_SIZE =
    (sizeof(TMEM) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);
static_assert(HEADER_SIZE % 8 == 0, "the caller's data must stay aligned for 8-byte values");

void set_info(TMEM& mem, std::string_view info) {
  const std::size_t n = info.size() > 255 ? 255 : info.size();
  mem.INFO[0] = static_cast<char>(n);
  std::memcpy(mem.INFO + 1, info.data(), n);
}

std::string info_text(const TMEM& mem) {
  return std::string(mem.INFO + 1, static_cast<unsigned char>(mem.INFO[0]));
}

uint8_t* block_start(void* ptr) { return static_cast<uint8_t*>(ptr) - HEADER_SIZE; }

TMEMLIST* append_node() {
  auto* node = static_cast<TMEMLIST*>(std::calloc(1, sizeof(TMEMLIST)));
  if (!node) return nullptr;
  node->NEXT = nullptr;
  if (!MEMORY) {
    MEMORY = node;
  } else {
    TMEMLIST* tail = MEMORY;
    while (tail->NEXT) tail = tail->NEXT;
    tail->NEXT = node;
  }
  return node;
}

[[noreturn]] void allocation_failed(int32_t size, std::string_view info) {
  MEM_INFO("memdebug.txt");
  kivutils::MSGBOX("Memory allocation failed: _size_:" + kivutils::int_to_str(size) +
                   " _info_:" + std::string(info));
}

void tracked_get(void*& P, int32_t SIZE, std::string_view INFO) {
  TMEMLIST* node = append_node();
  if (!node) allocation_failed(SIZE, INFO);
  TMEM& mem = node->MEMORY;
  set_info(mem, INFO);
  mem.SIZE = SIZE;
  mem.ALLOCATED = true;
  // A request of 0 bytes still gets a block holding the bookkeeping copy, so
  // the caller has a unique pointer to give back.
  const std::size_t bytes = HEADER_SIZE + (SIZE > 0 ? static_cast<std::size_t>(SIZE) : 0);
  auto* block = static_cast<uint8_t*>(SIZE < 0 ? nullptr : std::malloc(bytes));
  if (!block) allocation_failed(SIZE, INFO);
  mem.BYTES = block + HEADER_SIZE;
  mem.DWORDS = reinterpret_cast<uint32_t*>(mem.BYTES);
  mem.PTR = mem.BYTES;
  std::memcpy(block, &mem, sizeof(TMEM));
  P = mem.PTR;
}

void tracked_free(void*& P) {
  if (!MEMORY) kivutils::MSGBOX("Cannot release memory, there`s no memory allocated");
  int released = 0;
  TMEMLIST* prev = nullptr;
  TMEMLIST* node = MEMORY;
  while (node) {
    TMEMLIST* next = node->NEXT;
    if (node->MEMORY.PTR == P) {
      std::free(block_start(P));
      ++released;
      if (prev) prev->NEXT = next; else MEMORY = next;
      std::free(node);
    } else {
      prev = node;
    }
    node = next;
  }
  if (released == 0) {
    MEM_INFO("memdebug.txt");
    kivutils::MSGBOX("Cannot release memory, selected node not found : ");
  }
  if (released > 1) {
    MEM_INFO("memdebug.txt");
    kivutils::MSGBOX("Multiple nodes released : _size_:");
  }
  P = nullptr;
}

}  // namespace

void MEM_GET(void*& P, int32_t SIZE, std::string_view INFO) {
  if (!MEM_DEBUG) {
    // A negative size is never a real request; treat it as an exhausted heap.
    P = SIZE < 0 ? nullptr : std::malloc(static_cast<std::size_t>(SIZE));
    return;
  }
  tracked_get(P, SIZE, INFO);
}

void MEM_FREE(void*& P) {
  if (!MEM_DEBUG) {
    std::free(P);
    P = nullptr;
    return;
  }
  tracked_free(P);
}

void MEM_INFO(std::string_view FILENAME) {
  if (!MEM_DEBUG) return;
  kivutils::RtFile report;
  const bool have_file = kivutils::rt_rewrite_try(report, FILENAME);
  auto write_line = [&](std::string_view text) {
    if (have_file) kivutils::rt_write_line(report, text);
  };
  write_line("velvet!orbitals memory manager");
  write_line("");
  logger::LOG("[mem] --- memory manager ---");
  if (!MEMORY) {
    logger::LOG("[mem]  No memory allocated.");
    write_line("No memory allocated.");
  }
  for (TMEMLIST* node = MEMORY; node; node = node->NEXT) {
    const std::string line = info_text(node->MEMORY) + " -> " +
                             kivutils::int_to_str(node->MEMORY.SIZE) + " Bytes  [not released]";
    write_line(line);
    logger::LOG("[mem]  " + line);
  }
  if (have_file) kivutils::rt_close(report);
}

void MEM_DUMP(void*& P) {
  TMEM mem;
  std::memcpy(&mem, block_start(P), sizeof(TMEM));
  kivutils::RtFile dump;
  if (!kivutils::rt_rewrite_try(dump, info_text(mem) + ".memdump")) return;
  kivutils::rt_write(dump, mem.PTR, static_cast<std::size_t>(mem.SIZE > 0 ? mem.SIZE : 0));
  kivutils::rt_close(dump);
}

void MEM_DONE() {
  TMEMLIST* node = MEMORY;
  while (node) {
    TMEMLIST* next = node->NEXT;
    // A node whose allocation failed has no block.
    if (node->MEMORY.PTR) std::free(block_start(node->MEMORY.PTR));
    std::free(node);
    node = next;
  }
  MEMORY = nullptr;
}

void startup() {
  for (int i = 0; i <= kivutils::param_count(); ++i) {
    const std::string arg = kivutils::param_str(i);
    if (arg == "-d" || arg == "-D") MEM_DEBUG = true;
  }
  kivutils::REGISTEREXITPROC("Free unfreed memory ...", kivutils::SYS_MEM, MEM_DONE);
}

}  // namespace kivmem
