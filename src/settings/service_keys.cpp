/*
 * Locates and loads the record of service keys, and picks the checksum for the VisualVM archive.
 */
#include "settings/service_keys.h"

#include "settings/endpoints.h"
#include "settings/record_file.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {

std::filesystem::path service_keys_path() {
  return util::file::data_dirs().data_dir / "service-keys.json";
}

ServiceKeys load_service_keys(const std::filesystem::path& path) {
  return load_record_file<ServiceKeys>(path, [] { return ServiceKeys{}; });
}

std::string visualvm_archive_sha256(const ServiceKeys& keys) {
  // The built-in pin applies only while the member is unset; a set text is returned unchecked.
  return keys.visualvm_sha256.value_or(std::string(kVisualVmSha256));
}

}  // namespace fernwick::settings
