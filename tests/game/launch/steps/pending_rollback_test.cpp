/*
 * Checks what the end of a game does to the record a modpack update left behind. A crash inside
 * the rollback window marks the record as failed and returns it to be announced; other ends remove
 * it. The records sit in memory with a list of the operations done on them, and the current time
 * is passed in, so no test depends on the clock.
 */
#include "game/launch/steps/pending_rollback.h"

#include <gtest/gtest.h>

#include "support/fakes/launch_fakes.h"
#include "support/log_capture.h"

namespace fernwick::game::launch::steps {
namespace {

using store::PendingRollback;

constexpr std::uint64_t kHour = 3'600'000;
// Far enough from zero that taking 73 hours off this unsigned value cannot wrap around.
constexpr std::uint64_t kNow = 1'000 * kHour;

using Records = test::MemoryRollbacks;

// A record as it stands before any crash: crash time and failure text are left unset.
PendingRollback applied(std::uint64_t at) {
  PendingRollback record;
  record.installation_id = "pack";
  record.installation_name = "Pack";
  record.snapshot_id = "s1";
  record.modpack_name = "Pack";
  record.applied_at = at;
  return record;
}

TEST(PendingRollbackTest, ACrashSoonAfterAnUpdateMarksItFailedAndAnythingElseSettlesIt) {
  struct Case {
    const char* label;
    bool crashed;
    std::uint64_t applied_at;
    bool failed;
  };
  // The window includes its last millisecond, and the rows at 71 and 73 hours lie on either side
  // of its end. With an update dated in the future, unsigned `now - applied_at` would wrap to a
  // huge age and look expired, yet the crash must still count.
  const Case cases[] = {
      {"crash 71 hours after the update", true, kNow - 71 * kHour, true},
      {"crash right at the window's end", true, kNow - kRollbackWindowMillis, true},
      {"crash 73 hours after the update", true, kNow - 73 * kHour, false},
      {"crash after an update dated in the future", true, kNow + kHour, true},
      {"clean end an hour after the update", false, kNow - kHour, false},
  };
  for (const auto& c : cases) {
    Records records;
    records.stored["pack"] = applied(c.applied_at);
    const auto announced =
        settle_pending_rollback(records, "pack", c.crashed, "Mod X is broken", kNow);
    EXPECT_EQ(announced.has_value(), c.failed) << c.label;
    if (c.failed) {
      // Only the crash time and the failure text may change, and the announced record must equal
      // the stored one.
      PendingRollback expected = applied(c.applied_at);
      expected.crashed_at = kNow;
      expected.failure = "Mod X is broken";
      EXPECT_EQ(*announced, expected) << c.label;
      EXPECT_EQ(records.stored.at("pack"), expected) << c.label;
      EXPECT_EQ(records.done, std::vector<std::string>{"record"}) << c.label;
    } else {
      EXPECT_FALSE(records.stored.contains("pack")) << c.label;
      // The order counts here: the record is cleared before the prune.
      EXPECT_EQ(records.done, (std::vector<std::string>{"clear", "prune"})) << c.label;
    }
  }
}

TEST(PendingRollbackTest, WithoutARecordNothingIsDoneAndAFailedWriteIsStillAnnounced) {
  Records records;
  EXPECT_FALSE(settle_pending_rollback(records, "pack", true, {}, kNow).has_value());
  EXPECT_TRUE(records.done.empty());
  // A default-built PendingRollbacks must be accepted too and gives nothing to announce.
  EXPECT_FALSE(settle_pending_rollback(PendingRollbacks{}, "pack", true, {}, kNow).has_value());

  records.stored["pack"] = applied(kNow - kHour);
  // The write fails, but the crash must still be announced; the failure only shows up as one log
  // line.
  records.failing_writes = true;
  test::LogCapture log;
  const auto announced = settle_pending_rollback(records, "pack", true, {}, kNow);
  ASSERT_TRUE(announced.has_value());
  EXPECT_EQ(announced->crashed_at, kNow);
  // No failure text was passed, so the field stays unset.
  EXPECT_EQ(announced->failure, std::nullopt);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].text, "Failed to record the pending rollback of pack: disk full");
}

}  // namespace
}  // namespace fernwick::game::launch::steps
