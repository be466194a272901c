#pragma once

#include <memory>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

#include "telemetry/crash/crash_reporter.h"

namespace fernwick::telemetry::crash {

/// The log integration of the crash-report client: error records become reports, warning and
/// info records breadcrumbs. Records logged while a report is being sent are left out.
class CrashLogSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CrashLogSink(CrashReporter& reporter) : reporter_(reporter) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

 private:
  CrashReporter& reporter_;
};

/// While it lives, every log record also reaches `reporter` (when the reporter is active).
class CrashLogForwarding {
 public:
  explicit CrashLogForwarding(CrashReporter& reporter);
  ~CrashLogForwarding();
  CrashLogForwarding(const CrashLogForwarding&) = delete;
  CrashLogForwarding& operator=(const CrashLogForwarding&) = delete;

 private:
  std::shared_ptr<CrashLogSink> sink_;
};

}  // namespace fernwick::telemetry::crash
