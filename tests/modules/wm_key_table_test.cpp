// The key table's rule, shared by the SDL module and the page's module,
// driven by presses and releases directly (no window, no event source).
#include "key_table.h"

#include <gtest/gtest.h>

namespace {

using wm_keys::kMainKey;
using wm_keys::kOtherTwin;

class KeyTable : public ::testing::Test {
 protected:
  void SetUp() override { wm_keys::clear(); }
  void TearDown() override { wm_keys::clear(); }
  static int at(int vk) { return wm_keys::table()[vk]; }
};

TEST_F(KeyTable, AQuickTapLastsUntilTheNextBatchAndAPressAfterItStays) {
  wm_keys::begin_batch();
  wm_keys::press(27, kMainKey);
  wm_keys::release(27, kMainKey);
  EXPECT_EQ(at(27), 1) << "a tap within one batch reads as pressed";
  wm_keys::begin_batch();
  EXPECT_EQ(at(27), 0) << "and as released from the next batch on";

  wm_keys::press(32, kMainKey);
  wm_keys::release(32, kMainKey);
  wm_keys::press(32, kMainKey);  // pressed again before the batch ends
  wm_keys::begin_batch();
  EXPECT_EQ(at(32), 1);
  wm_keys::release(32, kMainKey);  // not pressed in this batch: at once
  EXPECT_EQ(at(32), 0);
}

TEST_F(KeyTable, TwinsShareTheirEntryWhileEitherIsHeld) {
  wm_keys::begin_batch();
  wm_keys::press(16, kMainKey);
  wm_keys::begin_batch();
  wm_keys::press(16, kOtherTwin);
  wm_keys::begin_batch();
  wm_keys::release(16, kMainKey);
  EXPECT_EQ(at(16), 1) << "the other twin is still held";
  wm_keys::release(16, kOtherTwin);
  EXPECT_EQ(at(16), 0);

  wm_keys::press(0, kMainKey);  // no key
  EXPECT_EQ(at(0), 0);
}

}  // namespace
