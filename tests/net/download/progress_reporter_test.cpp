/*
 * Checks how ProgressReporter turns calls into JSON events: which ones are sent, which are held
 * back by the throttle, and how amounts behave at their bounds. The fixture gives it a sender that
 * collects payloads and a clock moved by hand, so time limits are tested to the millisecond
 * without sleeping. The last test uses a reporter without its own sender, which goes through the
 * process-wide emitter.
 */
#include "net/download/progress_reporter.h"

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fernwick::net::download {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressReporter::Clock;

class ProgressReporterTest : public ::testing::Test {
 protected:
  // Both lambdas reach now_ and sent_ through this, so a test changes the time simply by adding to
  // now_ between calls.
  ProgressReporter reporter_{[this](std::string payload) {
                               sent_.push_back(std::move(payload));
                               return true;
                             },
                             [this] { return now_; }};
  Clock::time_point now_{};
  std::vector<std::string> sent_;
};

TEST_F(ProgressReporterTest, ItemAndAmountChangesAreThrottledPhaseStartsAreNot) {
  reporter_.advance_progress(1);  // a fresh reporter sends at once
  now_ += 10ms;
  reporter_.advance_progress(2);  // throttled, kept in the state
  now_ += 89ms;
  reporter_.set_current_item("https://x/a.jar");  // 99 ms after the last: still throttled
  now_ += 1ms;
  // The amount is 1 + 2 - 1 = 2. This one event also carries the item set at 99 ms: throttled
  // calls lose their event but not their change.
  reporter_.rewind_progress(1);  // 100 ms: sent, showing everything so far
  now_ += 1s;
  reporter_.set_current_item("https://x/a.jar");  // same text: nothing, even a second later
  reporter_.start_phase(DownloadPhase::Downloading, 50);
  // The clock has not moved since the phase started, yet "null" is still sent, so the end of the
  // progress is not throttled.
  reporter_.finish_progress();

  EXPECT_EQ(
      sent_,
      (std::vector<std::string>{
          R"({"max_value":0,"current_value":1,"phase":"verifying","current_item":null})",
          R"({"max_value":0,"current_value":2,"phase":"verifying","current_item":"https://x/a.jar"})",
          R"({"max_value":50,"current_value":0,"phase":"downloading","current_item":null})",
          "null",
      }));
}

TEST_F(ProgressReporterTest, AmountsSaturateAndStayWithinTheMaximum) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  reporter_.advance_progress(kMax);
  // Plain unsigned addition would wrap here to 4.
  reporter_.advance_progress(5);
  EXPECT_EQ(reporter_.snapshot().current_value, kMax);  // no maximum: not capped, saturated

  reporter_.start_phase(DownloadPhase::Unpacking, 10);
  reporter_.add_to_max_value(10);
  reporter_.add_to_max_value(20);
  // 10 from the phase start plus 10 and 20; the huge amount of the phase before is gone.
  EXPECT_EQ(reporter_.snapshot().max_value, 40u);
  reporter_.advance_progress(100);
  EXPECT_EQ(reporter_.snapshot().current_value, 40u);
  reporter_.rewind_progress(1000);
  EXPECT_EQ(reporter_.snapshot().current_value, 0u);
  reporter_.add_to_max_value(kMax);
  EXPECT_EQ(reporter_.snapshot().max_value, kMax);
}

TEST(ProgressReporterRoad, WithoutAPageEventsAreDroppedAndTheStateStillMoves) {
  set_progress_emitter(nullptr);
  ProgressReporter reporter;
  reporter.start_phase(DownloadPhase::Installing, 3);
  reporter.advance_progress(2);
  reporter.finish_progress();
  // finish_progress leaves the amount as it was.
  EXPECT_EQ(reporter.snapshot().current_value, 2u);

  std::vector<std::string> sent;
  set_progress_emitter([&](std::string payload) {
    sent.push_back(std::move(payload));
    return true;
  });
  // The emitter is looked up at each send, not when the reporter is built. Events dropped earlier
  // are not sent again, hence the single entry.
  reporter.start_phase(DownloadPhase::Verifying, 1);  // a reporter made earlier takes the road too
  // The emitter writes into the local sent, so it has to be cleared before the test returns.
  set_progress_emitter(nullptr);
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace fernwick::net::download
