#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "serde/record.h"
#include "serde/std_codecs.h"

// Where crash reports go is kept apart from the settings records, in a file of its own beside
// common.json: {"endpoint": "https://<key>@<host>/<project>"}.
namespace fernwick::settings {

struct CrashReportEndpointFile {
  /// Unset or empty: no report is sent.
  std::optional<std::string> endpoint;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::CrashReportEndpointFile> {
  using T = fernwick::settings::CrashReportEndpointFile;
  static constexpr std::string_view name = "CrashReportEndpointFile";
  static constexpr auto fields = std::tuple{field("endpoint", &T::endpoint).defaulted()};
};

namespace fernwick::settings {

/// The endpoint file beside `common_json` (crash-report-endpoint.json).
std::filesystem::path crash_report_endpoint_file_path(const std::filesystem::path& common_json);

/// The configured endpoint, or the empty text when the file is missing or names none. A file
/// that cannot be read is reported like any settings file and counts as none. Blocking.
std::string load_crash_report_endpoint(const std::filesystem::path& file);

/// An older version kept the endpoint in common.json as `network_settings.crash_report_endpoint`.
/// Moves a text found there into `file` (unless `file` already exists: it wins) and answers
/// whether common.json held the key, so that the caller writes common.json again without it.
/// Throws SettingsFileError when `file` cannot be written.
bool adopt_legacy_crash_report_endpoint(std::string_view common_json,
                                        const std::filesystem::path& file);

}  // namespace fernwick::settings
