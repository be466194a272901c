/*
 * Hooks a sink into the launcher's logging for as long as an object lives. The sink stores each
 * record as text of its own, and records() hands out a copy of the list, so a test can read while
 * other threads log.
 */
#pragma once

// Collects the launcher's log records while alive, for tests that check what was logged.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "core/log.h"

namespace fernwick::test {

struct LogRecord {
  std::string level;
  std::string target;
  std::string text;
};

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) { log::add_sink(sink_); }
  ~LogCapture() { log::remove_sink(sink_); }
  // A copy would share the sink, and the first of the two to go would remove it for both.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const {
    std::lock_guard lock(sink_->records_mutex);
    return sink_->records;
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    void sink_it_(const spdlog::details::log_msg& msg) override {
      // base_sink calls this under its own mutex, which records() does not take, so this second
      // lock keeps readers and writers apart.
      std::lock_guard lock(records_mutex);
      // The message only holds views that last for this call, hence the copies.
      records.push_back({std::string(spdlog::level::to_string_view(msg.level).data(),
                                     spdlog::level::to_string_view(msg.level).size()),
                         std::string(msg.logger_name.data(), msg.logger_name.size()),
                         std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

    mutable std::mutex records_mutex;
    std::vector<LogRecord> records;
  };

  std::shared_ptr<Sink> sink_;
};

}  // namespace fernwick::test
