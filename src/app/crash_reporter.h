#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace fernwick::app {

/// "Fernwick@2.0.7": the release crash reports are filed under.
std::string_view release_name();

/// The value of the report tag "channel".
std::string_view channel_tag(bool beta);

/// Settings of the crash-report client.
struct CrashReportSettings {
  std::string endpoint;  ///< the service's project endpoint with its key; empty: no reports
  std::string release{release_name()};
  double sample_rate = 1.0;
  double traces_sample_rate = 0.0;
  unsigned max_breadcrumbs = 100;
  /// Personal data (user name, addresses, paths of the home folder) never goes with a report.
  bool send_default_pii = false;
  bool telemetry_enabled = true;  ///< the user's telemetry choice; off means no reports
};

/// The crash-report client. Reports leave the machine only when an endpoint is configured and
/// the user allows telemetry; otherwise the client is inactive and does nothing.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  /// Whether reports are sent at all.
  virtual bool active() const = 0;
  /// Sets a tag carried by every later report.
  virtual void set_tag(std::string_view key, std::string_view value) = 0;
  /// A breadcrumb of the next report (info and warning log records).
  virtual void add_breadcrumb(std::string_view level, std::string_view message) = 0;
  /// One report (error log records).
  virtual void capture_message(std::string_view message) = 0;
};

/// The client for `settings`: inactive without an endpoint or without telemetry consent.
/// No client that sends is built into this program yet, so every client is inactive.
std::unique_ptr<CrashReporter> start_crash_reporter(const CrashReportSettings& settings);

/// Tags every report with "channel" = "beta" or "stable"; only an active client asks for the
/// channel, so an inactive one does not load the settings early.
void tag_crash_reports_with_channel(CrashReporter& reporter, bool (*is_beta)());

/// Hands one log record to the client the way its log integration maps levels: an error
/// becomes a report, a warning or info a breadcrumb, lower levels nothing.
void forward_log_record(CrashReporter& reporter, std::string_view level, std::string_view text);

}  // namespace fernwick::app
