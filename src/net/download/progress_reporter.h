#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/download/download_progress.h"

namespace fernwick::net::download {

/// The progress sink of one install: turns phases, items and amounts into `downloader:progress`
/// events, at most one per 100 ms for item and amount changes (a throttled change stays in the
/// state and shows in the next event), always for a phase start, and the payload null at the
/// finish. Amounts saturate instead of wrapping. Shared by its holders through a shared_ptr; each
/// operation takes the reporter's own lock for its short duration and never suspends, so it may
/// be called from coroutines and from transfer threads alike.
class ProgressReporter {
 public:
  /// Hands one payload (JSON text) to the page; answers false when there is no page yet.
  using Emit = std::function<bool(std::string payload_json)>;
  using Clock = std::chrono::steady_clock;

  /// Emits through the road installed with set_progress_emitter().
  ProgressReporter();
  /// Emits through `emit` and reads time from `now` (tests).
  explicit ProgressReporter(Emit emit, std::function<Clock::time_point()> now = &Clock::now);

  void start_phase(DownloadPhase phase, std::uint64_t max_value);
  void set_current_item(std::string_view item);
  void advance_progress(std::uint64_t amount);
  /// Adds to the maximum (never replaces it); no event.
  void add_to_max_value(std::uint64_t amount);
  void rewind_progress(std::uint64_t amount);
  void finish_progress();

  /// A copy of the state (tests, logs).
  [[nodiscard]] DownloadProgress snapshot() const;

  static constexpr std::chrono::milliseconds kThrottle{100};
  static constexpr std::string_view kEvent = "downloader:progress";

 private:
  void emit_locked(bool throttled);

  mutable std::mutex mutex_;
  DownloadProgress state_;
  std::optional<Clock::time_point> last_emit_;
  Emit emit_;
  std::function<Clock::time_point()> now_;
};

/// The reporter as its holders share it; absent: no progress is reported.
using SharedReporter = std::shared_ptr<ProgressReporter>;

/// a + b, or the largest value where that would wrap round.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

/// Installs the road of `downloader:progress` to the page for reporters made with the default
/// constructor (the launcher wires the main window in at start); it answers false while there is
/// no page. Until one is installed every event is dropped with a warning.
void set_progress_emitter(ProgressReporter::Emit emit);

}  // namespace fernwick::net::download
