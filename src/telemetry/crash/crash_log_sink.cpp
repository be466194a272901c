/*
 * Feeds spdlog records into the crash reporter while a forwarding object lives, reducing spdlog's
 * levels to the names forward_log_record tells apart.
 */
#include "telemetry/crash/crash_log_sink.h"

#include "core/log.h"
#include "telemetry/crash/envelope_sender.h"

namespace fernwick::telemetry::crash {
namespace {

std::string_view level_of(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical: return "error";
    case spdlog::level::warn: return "warn";
    case spdlog::level::info: return "info";
    // Trace and debug both end here, and forward_log_record drops them.
    default: return "debug";
  }
}

}  // namespace

void CrashLogSink::sink_it_(const spdlog::details::log_msg& message) {
  // Sending logs its own failures, so forwarding those would make a failed report queue another.
  if (EnvelopeSender::on_sending_thread()) return;
  const std::string_view text(message.payload.data(), message.payload.size());
  const std::string_view target(message.logger_name.data(), message.logger_name.size());
  forward_log_record(reporter_, level_of(message.level), target, text);
}

CrashLogForwarding::CrashLogForwarding(CrashReporter& reporter)
    : sink_(std::make_shared<CrashLogSink>(reporter)) {
  if (reporter.active()) log::add_sink(sink_);
}

// The sink holds only a reference, so the reporter must outlive this object.
CrashLogForwarding::~CrashLogForwarding() { log::remove_sink(sink_); }

}  // namespace fernwick::telemetry::crash
