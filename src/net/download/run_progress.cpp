/*
 * Buffers a run's reports until the phase they belong to is shown, then passes them straight to
 * the reporter. The shown phase only moves forward, and each phase start replays what was held
 * back. Calls into the reporter are made under this lock, except at the finish, so a phase change
 * and its replay cannot interleave with a transfer's report.
 */
#include "net/download/run_progress.h"

#include <algorithm>
#include <utility>

namespace fernwick::net::download {

RunProgress::RunProgress(SharedReporter reporter) : reporter_(std::move(reporter)) {}

void RunProgress::checked(std::uint64_t jobs) {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  if (shown_ == Shown::Verifying) {
    reporter_->advance_progress(jobs);
  } else if (shown_ == Shown::Nothing) {
    // Once "downloading" is shown, neither branch applies and late checks are dropped.
    checked_ = saturating_add(checked_, jobs);
  }
}

void RunProgress::queued(std::uint64_t bytes) {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  if (shown_ == Shown::Downloading) {
    reporter_->add_to_max_value(bytes);
  } else {
    to_fetch_ = saturating_add(to_fetch_, bytes);
  }
}

void RunProgress::list_complete(std::uint64_t jobs) {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  // Makes a repeated call harmless, as when a run closes a list that its producer has already
  // closed.
  if (shown_ != Shown::Nothing) return;
  shown_ = Shown::Verifying;
  reporter_->start_phase(DownloadPhase::Verifying, jobs);
  if (checked_ > 0) reporter_->advance_progress(checked_);
}

void RunProgress::checks_done() {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  // Only a repeat is refused: called while nothing is shown, this goes straight to "downloading".
  if (shown_ == Shown::Downloading) return;
  shown_ = Shown::Downloading;
  reporter_->start_phase(DownloadPhase::Downloading, to_fetch_);
  // Must follow start_phase(), which resets the amount and the item. With 300 of 1000 bytes
  // already in, the phase starts at 0 and then moves to 300.
  if (arrived_ > 0) reporter_->advance_progress(arrived_);
  if (item_) reporter_->set_current_item(*item_);
}

void RunProgress::finish() {
  if (reporter_) reporter_->finish_progress();
}

void RunProgress::set_current_item(std::string_view item) {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  if (shown_ == Shown::Downloading) {
    reporter_->set_current_item(item);
  } else {
    item_ = std::string(item);
  }
}

void RunProgress::advance_progress(std::uint64_t bytes) {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  if (shown_ == Shown::Downloading) {
    reporter_->advance_progress(bytes);
  } else {
    arrived_ = saturating_add(arrived_, bytes);
  }
}

void RunProgress::add_to_max_value(std::uint64_t bytes) { queued(bytes); }

void RunProgress::rewind_progress(std::uint64_t bytes) {
  if (!reporter_) return;
  std::lock_guard lock(mutex_);
  if (shown_ == Shown::Downloading) {
    reporter_->rewind_progress(bytes);
  } else {
    // Held bytes stop at 0: a rewind of 500 with 300 held leaves 0 instead of wrapping.
    arrived_ -= std::min(arrived_, bytes);
  }
}

}  // namespace fernwick::net::download
