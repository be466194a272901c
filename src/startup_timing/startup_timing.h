#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serde/record.h"
#include "startup_timing/startup_stage.h"

namespace fernwick::startup_timing {

/// One line of the start-up timeline as the page receives it.
struct StartupTimelineEntry {
  /// The stage name, for example "setup_hook_done".
  std::string name;
  /// Milliseconds from the process start to the stage, truncated.
  std::uint64_t at_ms = 0;
  /// Milliseconds from the previous entry (from the start for the first), truncated from the
  /// exact difference rather than from the truncated at_ms values.
  std::uint64_t since_previous_ms = 0;

  bool operator==(const StartupTimelineEntry&) const = default;
};

}  // namespace fernwick::startup_timing

template <>
struct fernwick::serde::Record<fernwick::startup_timing::StartupTimelineEntry> {
  using Entry = fernwick::startup_timing::StartupTimelineEntry;
  static constexpr std::string_view name = "StartupTimelineEntry";
  static constexpr auto fields = std::tuple{
      field("name", &Entry::name),
      field("at_ms", &Entry::at_ms),
      field("since_previous_ms", &Entry::since_previous_ms),
  };
};

namespace fernwick::startup_timing {

/// The stages reached since one start instant. Thread-safe: the lock is held only for one
/// append or one copy.
class StartupTiming {
 public:
  explicit StartupTiming(std::chrono::steady_clock::time_point start) : start_(start) {}

  /// Records that `stage` was reached now.
  void mark(StartupStage stage);
  /// Records `stage` as reached `elapsed` after the start (lets tests fix the durations).
  void mark_after(StartupStage stage, std::chrono::nanoseconds elapsed);
  /// The stages sorted by elapsed time; equal times keep their recording order.
  std::vector<StartupTimelineEntry> timeline() const;

 private:
  std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  std::vector<std::pair<StartupStage, std::chrono::nanoseconds>> stages_;
};

/// Creates the process-wide timing record starting at `now`. The first call wins; later calls
/// change nothing.
void record_process_start(
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

/// Records `stage` in the process-wide record; does nothing before record_process_start().
/// Callable from any thread; never fails.
void mark_stage(StartupStage stage);

/// The process-wide timeline; empty before record_process_start().
std::vector<StartupTimelineEntry> build_startup_timeline();

/// Writes the process-wide timeline to the log, one info record per entry under
/// "Fernwick::startup_timing", as "startup: {name:<24} {at_ms:>6} ms (+{since} ms)".
void log_startup_timeline();

/// Writes `timeline` to the log in the same form.
void log_startup_timeline(const std::vector<StartupTimelineEntry>& timeline);

}  // namespace fernwick::startup_timing
