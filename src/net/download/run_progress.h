#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/download/progress_reporter.h"

namespace fernwick::net::download {

/// The progress of one download run as its reporter shows it. A run may check and transfer its
/// first jobs before it knows the rest; what they do is held back until the phase it belongs to
/// can be shown with its whole total: "verifying" starts once the job list is complete, with
/// every job, and shows the jobs checked before; "downloading" starts once every job is
/// checked, with the sizes of all the jobs left to fetch, and shows the bytes that arrived
/// before. So each phase starts from 0 with its final total, and neither the amount nor the
/// total goes back except by the rewinds of failed attempts. Without a reporter nothing is
/// shown. Safe to use from the run's strand and from transfer threads at once.
class RunProgress {
 public:
  explicit RunProgress(SharedReporter reporter);

  /// The run's own steps, in this order (the first two may repeat before the third).
  /// Jobs were checked for being in place already.
  void checked(std::uint64_t jobs);
  /// Jobs of these known sizes were queued to be fetched.
  void queued(std::uint64_t bytes);
  /// No job will be added after these `jobs` in all: "verifying" starts.
  void list_complete(std::uint64_t jobs);
  /// Every job is checked: "downloading" starts.
  void checks_done();
  /// The run ended.
  void finish();

  /// The transfers' reports, in the reporter's own terms.
  void set_current_item(std::string_view item);
  void advance_progress(std::uint64_t bytes);
  /// The announced length of a file whose size was not known.
  void add_to_max_value(std::uint64_t bytes);
  void rewind_progress(std::uint64_t bytes);

 private:
  enum class Shown : std::uint8_t { Nothing, Verifying, Downloading };

  std::mutex mutex_;
  SharedReporter reporter_;
  Shown shown_ = Shown::Nothing;
  std::uint64_t checked_ = 0;   ///< jobs checked while nothing was shown
  std::uint64_t to_fetch_ = 0;  ///< bytes to fetch, until "downloading" shows them
  std::uint64_t arrived_ = 0;   ///< bytes arrived (less rewinds) before "downloading"
  std::optional<std::string> item_;
};

}  // namespace fernwick::net::download
