// Progress lines of a long capture (compiled in from the WM module).
#include <gtest/gtest.h>

#include "progress.h"

namespace {

TEST(WmProgress, LinesSayFramesDoneOfHowManyAndTheTimeLeft) {
  struct Case {
    const char* what;
    wm_progress::Counts counts;
    double catchup_s, drawing_s;
    const char* line;
  };
  const Case cases[] = {
      {"catching up", {450, 900, 0, 300, 0, 15000}, 15, 0, "catching up, 450 of 900 frames before the start, 0:15 to go"},
      {"drawing, with an end", {900, 900, 120, 300, 120, 34000}, 20, 60, "120 of 300 frames, 1:30 left"},
      {"every n-th written, the time counts every frame", {0, 0, 120, 300, 40, 4000}, 0, 60,
       "120 of 300 frames, 1:30 left"},
      {"no end time", {0, 0, 120, -1, 120, 45200}, 0, 60, "120 frames, demo time 45.2 s"},
      {"at the end", {0, 0, 300, 300, 300, 10000}, 0, 60, "300 of 300 frames, 0:00 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wm_progress::line(c.counts, c.catchup_s, c.drawing_s), c.line);
  }
}

TEST(WmProgress, DurationsInMinutesAndHours) {
  EXPECT_EQ(wm_progress::duration_text(0), "0:00");
  EXPECT_EQ(wm_progress::duration_text(5.4), "0:05");
  EXPECT_EQ(wm_progress::duration_text(754), "12:34");
  EXPECT_EQ(wm_progress::duration_text(3723), "1:02:03");
  EXPECT_EQ(wm_progress::duration_text(-3), "0:00");
}

}  // namespace
