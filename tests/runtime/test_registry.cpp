#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

using nj::test::ProbeRun;

namespace {

std::vector<std::string> lines_from(const std::vector<std::string>& lines, const std::string& first) {
  auto at = std::find(lines.begin(), lines.end(), first);
  return {at, lines.end()};
}

}  // namespace

TEST(Registry, StartsAscendingStopsDescendingAndEndsWithTheCode) {
  ProbeRun probe;
  probe.run({"runtime", "registry", "", "-v"});
  EXPECT_EQ(probe.result.status, 1);
  EXPECT_EQ(probe.result.out, "start first\nstart second\nexit high\nexit mid\nexit low\n");
  const std::vector<std::string> expected = {
      "[init] initialize subsystems!", "[init] -------------------------",
      "[init] call : first",           "[init] -------------------------",
      "[init] call : second",          "[exit] -------------------------",
      "[exit] call : high",            "[exit] call : mid",
      "[exit] call : low"};
  EXPECT_EQ(lines_from(probe.log_lines(), "[init] initialize subsystems!"), expected);
}

TEST(Registry, EmptyTablesLogOnlyTheirHeadersAndCode256EndsWithZero) {
  ProbeRun probe;
  probe.run({"runtime", "registry", "empty", "-v"});
  EXPECT_EQ(probe.result.status, 0);
  const std::vector<std::string> expected = {"[init] initialize subsystems!",
                                             "[exit] -------------------------"};
  EXPECT_EQ(lines_from(probe.log_lines(), "[init] initialize subsystems!"), expected);
}

TEST(Registry, NamesAreCutTo32CharactersForLoggingAndRemoval) {
  ProbeRun probe;
  probe.run({"runtime", "registry", "long", "-v"});
  const std::string log = probe.log();
  EXPECT_NE(log.find("[init] register proc: a name that is forty characters \n"), std::string::npos);
  // The removal name differs only after character 32, so it matches.
  EXPECT_EQ(probe.result.out.find("start never"), std::string::npos);
}

TEST(Registry, RemovedExitSlotIsSkippedAndASecondRemovalChangesNothing) {
  ProbeRun probe;
  probe.run({"runtime", "registry", "remove"});
  EXPECT_EQ(probe.result.out, "start first\nstart second\nexit high\nexit low\n");
}

TEST(Registry, StartProcedureCallingSysexitRunsEveryExitProcedureOnce) {
  ProbeRun probe;
  probe.run({"runtime", "registry", "fail"});
  EXPECT_EQ(probe.result.status, 3);
  EXPECT_EQ(probe.result.out, "start first\nexit high\nexit mid\nexit low\n");
}

TEST(Logger, SwitchesMatchOnlyWholeArguments) {
  struct Case {
    std::vector<std::string> args;
    bool log_expected;
    bool console_expected;
  };
  const Case cases[] = {
      {{"runtime", "registry", "empty"}, false, false},     {{"runtime", "registry", "empty", "-V"}, true, false},
      {{"runtime", "registry", "empty", "-c"}, true, true}, {{"runtime", "registry", "empty", "-C"}, true, true},
      {{"runtime", "registry", "empty", "-verbose"}, false, false},
      {{"runtime", "registry", "empty", "v"}, false, false},
  };
  for (const Case& c : cases) {
    ProbeRun probe;
    probe.run(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(probe.has("debug.log"), c.log_expected);
    EXPECT_EQ(probe.result.out.find("[init] initialize subsystems!") != std::string::npos,
              c.console_expected);
  }
}

TEST(Logger, AnOldLogIsEmptiedWhenLoggingIsOnAndKeptWhenItIsOff) {
  for (bool verbose : {true, false}) {
    ProbeRun probe;
    probe.put("debug.log", "old line\n");
    std::vector<std::string> args = {"runtime", "registry", "empty"};
    if (verbose) args.push_back("-v");
    probe.run(args);
    const std::string log = probe.log();
    EXPECT_EQ(log.find("old line") == std::string::npos, verbose);
  }
}
