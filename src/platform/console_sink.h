#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace fernwick::platform {

/// Writes `text` to the standard output only as far as it fits without waiting; false when
/// not all of it went out (a reader that stopped reading has filled the pipe).
bool write_stdout_without_waiting(std::string_view text);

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

  std::size_t dropped() const { return dropped_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

 private:
  void write(std::string_view text);

  bool held_;
  std::vector<std::string> held_records_;
  std::size_t held_bytes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace fernwick::platform
