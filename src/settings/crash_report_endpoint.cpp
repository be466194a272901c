/*
 * Locates, reads and migrates the crash-report endpoint file, leaving the JSON work to shared
 * helpers.
 */
#include "settings/crash_report_endpoint.h"

#include "settings/legacy_network_value.h"
#include "settings/record_file.h"

namespace fernwick::settings {

namespace fs = std::filesystem;

fs::path crash_report_endpoint_file_path(const fs::path& common_json) {
  // For "/data/common.json" this gives "/data/crash-report-endpoint.json".
  return common_json.parent_path() / "crash-report-endpoint.json";
}

std::string load_crash_report_endpoint(const fs::path& file) {
  return load_record_text(file, &CrashReportEndpointFile::endpoint);
}

bool adopt_legacy_crash_report_endpoint(std::string_view common_json, const fs::path& file) {
  // The helper receives the key to look for and a callback that wraps the found text in this
  // file's record type.
  return adopt_legacy_network_text(common_json, "crash_report_endpoint", file,
                                   [&](const std::string& endpoint) {
                                     write_record_file(file, CrashReportEndpointFile{endpoint});
                                   });
}

}  // namespace fernwick::settings
