/*
 * Checks the recording of startup milestones and their conversion into a sorted timeline, its JSON
 * form and its log lines. Most tests use their own recorder or ready-made entries, with elapsed
 * times given explicitly so that results do not depend on the clock. One test uses the
 * process-wide record, which keeps its state for the rest of the run.
 */
#include "startup_timing/startup_timing.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/log.h"
#include "serde/json.h"

namespace fernwick::startup_timing {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Stage = StartupStage;

// One recording step for the table below: a stage and its time since the start.
struct Mark {
  Stage stage;
  nanoseconds elapsed;
};

TEST(StartupTimingTest, TimelineIsSortedStableAndTruncatedFromExactDurations) {
  struct Case {
    const char* label;
    std::vector<Mark> marks;
    std::vector<StartupTimelineEntry> expected;
  };
  // Each expected entry holds the name, whole milliseconds since the start and whole milliseconds
  // since the entry before it; the first one counts from the start. Both are cut off, not rounded,
  // and the difference is taken before cutting: 1000.9 ms and 1002.1 ms are 1.2 ms apart, giving
  // 1, although the displayed 1002 and 1000 differ by 2.
  const Case cases[] = {
      {"nothing recorded", {}, {}},
      {"recorded out of time order",
       {{Stage::kVersionsRepoPublished, 900ms}, {Stage::kSetupHookDone, 400ms}},
       {{"setup_hook_done", 400, 400}, {"versions_repo_published", 900, 500}}},
      {"equal durations keep recording order",
       {{Stage::kWindowReady, 250ms}, {Stage::kIconsLoaded, 250ms}},
       {{"window_ready", 250, 250}, {"icons_loaded", 250, 0}}},
      {"differences come from exact durations",
       {{Stage::kSentryInit, 1'000'900us}, {Stage::kBuilderStart, 1'002'100us}},
       {{"sentry_init", 1000, 1000}, {"builder_start", 1002, 1}}},
      {"a stage recorded twice is listed twice",
       {{Stage::kMsaRefreshed, 5ms}, {Stage::kMsaRefreshed, 7'999'999ns}},
       {{"msa_refreshed", 5, 5}, {"msa_refreshed", 7, 2}}},
  };
  for (const auto& c : cases) {
    StartupTiming timing(std::chrono::steady_clock::now());
    // Marks go in unsorted as listed; sorting is left to timeline(), which must keep the recording
    // order for equal times.
    for (const auto& mark : c.marks) timing.mark_after(mark.stage, mark.elapsed);
    EXPECT_EQ(timing.timeline(), c.expected) << c.label;
  }
}

TEST(StartupTimingTest, TimelineAnswerHasItsKeysInOrder) {
  StartupTiming timing(std::chrono::steady_clock::now());
  timing.mark_after(Stage::kVersionsRepoPublished, 900ms);
  timing.mark_after(Stage::kSetupHookDone, 400ms);
  EXPECT_EQ(serde::to_json(timing.timeline()),
            R"([{"name":"setup_hook_done","at_ms":400,"since_previous_ms":400},)"
            R"({"name":"versions_repo_published","at_ms":900,"since_previous_ms":500}])");
  EXPECT_EQ(serde::to_json(StartupTiming(std::chrono::steady_clock::now()).timeline()), "[]");
}

TEST(StartupTimingTest, EveryStageHasItsName) {
  const std::vector<std::string_view> expected{"sentry_init",
                                               "profiles_config_loaded",
                                               "builder_start",
                                               "setup_hook_done",
                                               "versions_repo_fetched",
                                               "versions_repo_persisted",
                                               "versions_repo_published",
                                               "installations_loaded",
                                               "hardware_info_sent",
                                               "websocket_connected",
                                               "oauth_server_bound",
                                               "icons_loaded",
                                               "msa_refreshed",
                                               "window_ready",
                                               "launcher_start_emitted"};
  // A new stage changes the count and stops the test here, before the loop could read past the end
  // of the list.
  ASSERT_EQ(expected.size(), kStartupStageCount);
  // The cast relies on the stages being numbered from 0 without gaps, in the order of the list.
  for (std::size_t value = 0; value < kStartupStageCount; ++value) {
    EXPECT_EQ(stage_name(static_cast<Stage>(value)), expected[value]) << value;
  }
}

TEST(StartupTimingTest, ProcessRecordExistsOnlyAfterTheStartAndTheFirstStartWins) {
  // Nothing in this process may have recorded a start before this point. The mark is dropped, not
  // kept for later, which is why the timeline below has two entries and not three.
  mark_stage(Stage::kSentryInit);
  EXPECT_TRUE(build_startup_timeline().empty());

  const auto start = std::chrono::steady_clock::now();
  record_process_start(start);
  record_process_start(start + 1h);  // would make every elapsed time negative
  mark_stage(Stage::kSentryInit);
  mark_stage(Stage::kBuilderStart);
  const auto timeline = build_startup_timeline();
  ASSERT_EQ(timeline.size(), 2u);
  EXPECT_EQ(timeline[0].name, "sentry_init");
  EXPECT_EQ(timeline[1].name, "builder_start");
  // An hour in milliseconds is a generous upper bound, as the real elapsed time is not known in
  // advance.
  EXPECT_LT(timeline[1].at_ms, 3'600'000u);
}

TEST(StartupTimingTest, LogLinesPadTheNameAndRightAlignTheTime) {
  // The sink writes into this local stream by reference, so it has to be removed before the
  // function ends.
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  log::add_sink(sink);
  log_startup_timeline({{"sentry_init", 12, 12},
                        {"versions_repo_persisted", 1234, 1222},
                        {"launcher_start_emitted", 12345678, 12344444}});
  log::remove_sink(sink);

  std::vector<std::string> bodies;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    const std::string header = "[Fernwick::startup_timing][INFO] ";
    // What precedes the header varies from run to run, so the comparison starts right after it.
    const auto at = line.find(header);
    ASSERT_NE(at, std::string::npos) << line;
    bodies.push_back(line.substr(at + header.size()));
  }
  // Name and padding take 25 characters, then the time is right-aligned in six: 1234 gets two more
  // spaces in front. The longer 12345678 is not cut but pushes the rest of its line to the right.
  // The difference in brackets is not padded.
  const std::vector<std::string> expected{
      "startup: sentry_init                  12 ms (+12 ms)",
      "startup: versions_repo_persisted    1234 ms (+1222 ms)",
      "startup: launcher_start_emitted   12345678 ms (+12344444 ms)",
  };
  EXPECT_EQ(bodies, expected);
}

}  // namespace
}  // namespace fernwick::startup_timing
