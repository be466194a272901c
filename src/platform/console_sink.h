#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace fernwick::platform {

/// Writes `text` to the standard output only as far as it fits without waiting; false when
/// not all of it went out (a reader that stopped reading has filled the pipe).
bool write_stdout_without_waiting(std::string_view text);

/// Whether the standard output is a terminal, where a person reads it (not a pipe or a file).
bool stdout_is_terminal();

/// The log's standard-output sink. A full pipe never holds the process: a record that does not
/// fit right now is dropped and counted, and the count is written before the next record that
/// fits.
///
/// A sink made held keeps its records back (at most kHeldLimit bytes of them, later ones are
/// dropped and counted) until release(), so that a line the process must print first (the
/// bridge address) comes before them.
class ConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr std::size_t kHeldLimit = 256 * 1024;

  explicit ConsoleSink(bool held = false) : held_(held) {}

  /// Writes the records held back so far and every later one as it comes. Idempotent.
  void release();

  /// Writes `text` now, between two records, held or not; it does not count as a record
  /// written (`on_record_written` is not called for it).
  void write_line(std::string_view text);

  /// Called after each record that reached the standard output, on the thread that logged it
  /// (under the sink's lock: it must not log). Empty: nothing is called.
  void on_record_written(std::function<void()> hook);

  std::size_t dropped() const { return dropped_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

 private:
  void write(std::string_view text);

  void record_written();

  bool held_;
  std::function<void()> written_hook_;
  std::vector<std::string> held_records_;
  std::size_t held_bytes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace fernwick::platform
