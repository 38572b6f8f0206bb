#include <gtest/gtest.h>

#include <cstdint>

#include "kivutils/kivmem.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "test_support.h"

using nj::test::ProbeRun;

namespace {

const std::string REPORT_HEAD = "velvet!orbitals memory manager\n\n";
const std::string FIRST_AND_THIRD = REPORT_HEAD +
                                    "first block -> 100 Bytes  [not released]\n"
                                    "third block -> 300 Bytes  [not released]\n";

}  // namespace

TEST(TrackedMemory, ReleasingTheMiddleBlockKeepsTheOthersInOrder) {
  ProbeRun probe;
  probe.run({"runtime", "memory", "middle", "-d", "-v"});
  EXPECT_EQ(probe.result.status, 0);
  EXPECT_EQ(probe.file("memdebug.txt"), FIRST_AND_THIRD);
  const std::string log = probe.log();
  EXPECT_NE(log.find("[mem] --- memory manager ---\n"
                     "[mem]  first block -> 100 Bytes  [not released]\n"
                     "[mem]  third block -> 300 Bytes  [not released]\n"),
            std::string::npos);
}

TEST(TrackedMemory, MisuseEndsTheProgramWithItsMessageAndReport) {
  struct Case {
    const char* variant;
    const char* switch_text;
    const char* message;
    bool report;
  };
  const Case cases[] = {
      {"twice", "-d", "Cannot release memory, selected node not found : ", true},
      {"null", "-D", "Cannot release memory, selected node not found : ", true},
      {"only-twice", "-d", "Cannot release memory, there`s no memory allocated", false},
      {"huge", "-d", "Memory allocation failed: _size_:-1 _info_:impossible block", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    ProbeRun probe;
    probe.run({"runtime", "memory", c.variant, c.switch_text});
    EXPECT_EQ(probe.result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
    EXPECT_EQ(probe.result.err, std::string(c.message) + "\n");
    EXPECT_EQ(probe.has("memdebug.txt"), c.report);
    if (std::string(c.variant) == "twice") {
      EXPECT_EQ(probe.file("memdebug.txt"), FIRST_AND_THIRD);
    }
  }
}

TEST(TrackedMemory, WithoutTheSwitchNothingIsTrackedOrReported) {
  for (const char* other : {"-dd", "d"}) {
    ProbeRun probe;
    probe.run({"runtime", "memory", "middle", other});
    EXPECT_EQ(probe.result.status, 0);
    EXPECT_FALSE(probe.has("memdebug.txt")) << other;
  }
}

TEST(TrackedMemory, BlocksAreAlignedAndDumpHoldsExactlyTheCallersData) {
  const std::string dir = nj::test::make_temp_dir();
  const std::string info = dir + "/dumped";
  kivmem::MEM_DEBUG = true;
  uint8_t* data = nullptr;
  kivmem::MEM_GET(data, 5, info);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(double), 0u);
  for (int i = 0; i < 5; ++i) data[i] = static_cast<uint8_t>('a' + i);
  void* raw = data;
  kivmem::MEM_DUMP(raw);
  EXPECT_EQ(nj::test::read_file(info + ".memdump"), "abcde");
  void* empty = nullptr;
  kivmem::MEM_GET(empty, 0, "empty");
  EXPECT_NE(empty, nullptr);
  EXPECT_NE(empty, raw);
  kivmem::MEM_FREE(empty);
  kivmem::MEM_FREE(data);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(kivmem::MEMORY, nullptr);
  kivmem::MEM_DEBUG = false;
  nj::test::remove_tree(dir);
}

TEST(TrackedMemory, DoneReleasesEverythingSilently) {
  kivmem::MEM_DEBUG = true;
  void* a = nullptr;
  void* b = nullptr;
  kivmem::MEM_GET(a, 10, "a");
  kivmem::MEM_GET(b, 20, "b");
  kivmem::MEM_DONE();
  EXPECT_EQ(kivmem::MEMORY, nullptr);
  kivmem::MEM_DEBUG = false;
}
