#include "settings/crash_report_endpoint.h"

#include <system_error>

#include "core/error.h"
#include "serde/json.h"
#include "serde/value.h"
#include "settings/record_file.h"
#include "settings/settings_file.h"

namespace fernwick::settings {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLegacyKey = "crash_report_endpoint";

/// The value under network_settings.crash_report_endpoint, when the key is there at all.
std::optional<serde::Value> legacy_endpoint(std::string_view common_json) {
  if (common_json.find(kLegacyKey) == std::string_view::npos) return std::nullopt;
  try {
    const serde::Value document = serde::parse_value(common_json);
    const serde::Value* network = document.find("network_settings");
    if (network == nullptr || !network->is_object()) return std::nullopt;
    const serde::Value* endpoint = network->find(kLegacyKey);
    if (endpoint == nullptr) return std::nullopt;
    return *endpoint;
  } catch (const Error&) {
    return std::nullopt;  // the settings load reports an unreadable file itself
  }
}

}  // namespace

fs::path crash_report_endpoint_file_path(const fs::path& common_json) {
  return common_json.parent_path() / "crash-report-endpoint.json";
}

std::string load_crash_report_endpoint(const fs::path& file) {
  try {
    const auto text = read_settings_text(file);
    if (!text) return {};
    return serde::from_json<CrashReportEndpointFile>(*text).endpoint.value_or("");
  } catch (const Error& e) {
    report_unreadable(file, e.what());
    return {};
  }
}

bool adopt_legacy_crash_report_endpoint(std::string_view common_json, const fs::path& file) {
  const auto legacy = legacy_endpoint(common_json);
  if (!legacy) return false;
  std::error_code error;
  if (legacy->is_string() && !legacy->as_string().empty() &&
      !fs::exists(fs::symlink_status(file, error))) {
    write_record_file(file, CrashReportEndpointFile{legacy->as_string()});
  }
  return true;
}

}  // namespace fernwick::settings
