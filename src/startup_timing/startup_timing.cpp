/*
 * Records when start-up stages are reached and turns them into a timeline. record_process_start
 * must run first; until then marks are dropped and the timeline is empty. Marks are appended in
 * arrival order under a lock, and sorting and rounding wait until a timeline is asked for.
 */
#include "startup_timing/startup_timing.h"

#include <algorithm>

#include "core/log.h"
#include "core/set_once.h"

namespace fernwick::startup_timing {
namespace {

using std::chrono::nanoseconds;

constinit SetOnce<StartupTiming> STARTUP_TIMING{"Startup timing not initialized",
                                                "STARTUP_TIMING already initialized"};

std::uint64_t whole_ms(nanoseconds duration) {
  // A stage measured before the start instant counts as 0 instead of wrapping to a huge unsigned
  // number; 1,999,999 ns gives 1.
  if (duration.count() <= 0) return 0;
  return static_cast<std::uint64_t>(duration.count()) / 1'000'000u;
}

}  // namespace

void StartupTiming::mark(StartupStage stage) {
  // Measured before the lock, so waiting for it never counts as start-up time.
  mark_after(stage, std::chrono::steady_clock::now() - start_);
}

void StartupTiming::mark_after(StartupStage stage, nanoseconds elapsed) {
  std::lock_guard lock(mutex_);
  // Nothing is deduplicated, so a stage marked twice appears twice.
  stages_.emplace_back(stage, elapsed);
}

std::vector<StartupTimelineEntry> StartupTiming::timeline() const {
  std::vector<std::pair<StartupStage, nanoseconds>> stages;
  {
    std::lock_guard lock(mutex_);
    // Copying lets the sort and string building run without blocking threads that mark stages.
    stages = stages_;
  }
  // Arrival order is not time order, since a thread may measure first and get the lock second.
  std::stable_sort(stages.begin(), stages.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<StartupTimelineEntry> entries;
  entries.reserve(stages.size());
  nanoseconds previous{0};
  for (const auto& [stage, elapsed] : stages) {
    // Stages at 1.6 ms and 3.4 ms give at_ms 1 and 3, but since_previous_ms 1 and 1, because the
    // exact gap is 1.8 ms.
    entries.push_back(
        {std::string(stage_name(stage)), whole_ms(elapsed), whole_ms(elapsed - previous)});
    previous = elapsed;
  }
  return entries;
}

void record_process_start(std::chrono::steady_clock::time_point now) {
  STARTUP_TIMING.try_emplace(now);
}

void mark_stage(StartupStage stage) {
  if (auto* timing = STARTUP_TIMING.try_get()) timing->mark(stage);
}

std::vector<StartupTimelineEntry> build_startup_timeline() {
  const auto* timing = STARTUP_TIMING.try_get();
  return timing != nullptr ? timing->timeline() : std::vector<StartupTimelineEntry>{};
}

void log_startup_timeline() { log_startup_timeline(build_startup_timeline()); }

void log_startup_timeline(const std::vector<StartupTimelineEntry>& timeline) {
  auto& log = log::logger("startup_timing");
  for (const auto& entry : timeline) {
    log.info("startup: {:<24} {:>6} ms (+{} ms)", entry.name, entry.at_ms, entry.since_previous_ms);
  }
}

}  // namespace fernwick::startup_timing
