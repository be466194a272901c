#pragma once

#include <cstddef>
#include <mutex>
#include <string_view>

#include <spdlog/sinks/base_sink.h>

namespace fernwick::platform {

/// Writes `text` to the standard output only as far as it fits without waiting; false when
/// not all of it went out (a reader that stopped reading has filled the pipe).
bool write_stdout_without_waiting(std::string_view text);

/// The log's standard-output sink. A full pipe never holds the process: a record that does not
/// fit right now is dropped and counted, and the count is written before the next record that
/// fits.
class ConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::size_t dropped() const { return dropped_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

 private:
  std::size_t dropped_ = 0;
};

}  // namespace fernwick::platform
