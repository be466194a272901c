#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http/http_client.h"
#include "telemetry/crash/personal_data.h"

namespace fernwick::telemetry::crash {

/// "Fernwick@2.0.7": the release crash reports are filed under.
std::string_view release_name();

/// The value of the report tag "channel".
std::string_view channel_tag(bool beta);

/// The environment reports are filed under: "production", unless SENTRY_ENVIRONMENT names
/// another.
std::string default_environment();

/// Settings of the crash-report client.
struct CrashReportSettings {
  std::string endpoint;  ///< `https://<key>@<host>/<project>`; empty: no reports
  std::string release{release_name()};
  std::string environment = default_environment();
  unsigned max_breadcrumbs = 100;
  /// What identifies this user: texts of reports are scrubbed of it (and of addresses, tokens
  /// and secrets); no user, host name or address ever goes with a report.
  PersonalData personal = PersonalData::of_this_user();
  bool telemetry_enabled = true;  ///< the user's telemetry choice; off means no reports
  /// Asked before each report goes out, for a choice changed while the launcher runs.
  std::function<bool()> still_allowed;
  /// Where a fatal signal leaves its report for the next start; empty: fatal signals are not
  /// reported.
  std::filesystem::path reports_dir;
  /// The client reports are sent with; the shared one when empty.
  std::optional<net::http::HttpClient> client;
  /// How long the end of the process waits for reports still on their way.
  std::chrono::milliseconds shutdown_budget{2000};
};

/// The crash-report client. Reports leave the machine only when an endpoint is configured and
/// the user allows telemetry; otherwise the client is inactive and does nothing.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  /// Whether reports are sent at all.
  virtual bool active() const = 0;
  /// Sets a tag carried by every later report (and by the report of a fatal signal).
  virtual void set_tag(std::string_view key, std::string_view value) = 0;
  /// A breadcrumb of the next reports (info and warning log records); the newest
  /// `max_breadcrumbs` are kept.
  virtual void add_breadcrumb(std::string_view level, std::string_view category,
                              std::string_view message) = 0;
  /// One report (error log records). Never waits for the network.
  virtual void capture_message(std::string_view category, std::string_view message) = 0;
};

/// The client for `settings`: inactive without an endpoint, without telemetry consent or with
/// an endpoint that cannot be read (logged). An active client sends the report a fatal signal
/// left at the last run, in the background, and from now on leaves one itself when the
/// process dies of such a signal. An inactive one removes such a report unsent.
std::unique_ptr<CrashReporter> start_crash_reporter(CrashReportSettings settings);

/// Tags every report with "channel" = "beta" or "stable"; only an active client asks for the
/// channel, so an inactive one does not load the settings early.
void tag_crash_reports_with_channel(CrashReporter& reporter, bool (*is_beta)());

/// Hands one log record to the client the way its log integration maps levels: an error
/// becomes a report, a warning or info a breadcrumb, lower levels nothing.
void forward_log_record(CrashReporter& reporter, std::string_view level, std::string_view category,
                        std::string_view text);

}  // namespace fernwick::telemetry::crash
