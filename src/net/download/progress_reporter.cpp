/*
 * Keeps one progress state under a lock and turns its changes into JSON events. Each mutator
 * changes the state and, except when the maximum grows, ends in emit_locked(), which either sends
 * the whole state or holds the event back. Reporters made without an emit function look up the
 * installed one at each event, so it may be installed after they are made.
 */
#include "net/download/progress_reporter.h"

#include <limits>
#include <utility>

#include "core/log.h"
#include "net/download/log_targets.h"
#include "serde/json.h"

namespace fernwick::net::download {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::mutex emitter_mutex;
ProgressReporter::Emit installed_emitter;

bool emit_installed(std::string payload_json) {
  ProgressReporter::Emit emit;
  {
    std::lock_guard lock(emitter_mutex);
    // Copied so that the call below runs outside emitter_mutex and a concurrent install cannot
    // replace the function while it runs.
    emit = installed_emitter;
  }
  return emit && emit(std::move(payload_json));
}

spdlog::logger& progress_reporter_log() { return log::logger(kProgressReporterLog); }

}  // namespace

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Compares against the room left, since a + b itself could wrap: with a = kMax - 5 and b = 10,
  // 10 > 5 gives kMax.
  return b > kMax - a ? kMax : a + b;
}

void set_progress_emitter(ProgressReporter::Emit emit) {
  std::lock_guard lock(emitter_mutex);
  installed_emitter = std::move(emit);
}

ProgressReporter::ProgressReporter() : ProgressReporter(&emit_installed) {}

ProgressReporter::ProgressReporter(Emit emit, std::function<Clock::time_point()> now)
    : emit_(std::move(emit)), now_(std::move(now)) {}

void ProgressReporter::start_phase(DownloadPhase phase, std::uint64_t max_value) {
  std::lock_guard lock(mutex_);
  state_.phase = phase;
  state_.max_value = max_value;
  state_.current_value = 0;
  state_.current_item.reset();
  emit_locked(false);
}

void ProgressReporter::set_current_item(std::string_view item) {
  std::lock_guard lock(mutex_);
  if (state_.current_item == item) return;
  state_.current_item = std::string(item);
  emit_locked(true);
}

void ProgressReporter::advance_progress(std::uint64_t amount) {
  std::lock_guard lock(mutex_);
  state_.current_value = saturating_add(state_.current_value, amount);
  // A maximum of 0 sets no limit; otherwise 90 of 100 plus 20 stays at 100.
  if (state_.max_value != 0 && state_.current_value > state_.max_value)
    state_.current_value = state_.max_value;
  emit_locked(true);
}

void ProgressReporter::add_to_max_value(std::uint64_t amount) {
  std::lock_guard lock(mutex_);
  state_.max_value = saturating_add(state_.max_value, amount);
}

void ProgressReporter::rewind_progress(std::uint64_t amount) {
  std::lock_guard lock(mutex_);
  // Takes off no more than is there, as the unsigned value would wrap below 0.
  state_.current_value -= std::min(amount, state_.current_value);
  emit_locked(true);
}

void ProgressReporter::finish_progress() {
  std::lock_guard lock(mutex_);
  if (!emit_("null"))
    progress_reporter_log().warn(
        "MAIN_WINDOW not initialized; skipping downloader:progress done emit");
}

DownloadProgress ProgressReporter::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ProgressReporter::emit_locked(bool throttled) {
  const Clock::time_point now = now_();
  // An event at 0 ms holds back a change at 40 ms and lets one at 100 ms through. No timer sends
  // the held change later.
  if (throttled && last_emit_ &&
      std::chrono::duration_cast<std::chrono::milliseconds>(now - *last_emit_) < kThrottle) {
    return;
  }
  // Set before the outcome is known, so failed sends are throttled too, and their warnings with
  // them.
  last_emit_ = now;
  if (!emit_(serde::to_json(state_)))
    progress_reporter_log().warn("MAIN_WINDOW not initialized; skipping downloader:progress emit");
}

}  // namespace fernwick::net::download
