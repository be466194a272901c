/*
 * Keeps the put-off version in a one-field record file, leaving the reading and the move out of
 * common.json to the shared settings helpers.
 */
#include "settings/put_off_update.h"

#include "settings/legacy_network_value.h"
#include "settings/record_file.h"

namespace fernwick::settings {

namespace fs = std::filesystem;

fs::path put_off_update_file_path(const fs::path& common_json) {
  // Only the last path component is replaced: data/common.json gives data/update-later.json.
  return common_json.parent_path() / "update-later.json";
}

std::string load_put_off_update(const fs::path& file) {
  return load_record_text(file, &PutOffUpdateFile::version);
}

bool adopt_legacy_put_off_update(std::string_view common_json, const fs::path& file) {
  return adopt_legacy_network_text(
      common_json, "update_later_version", file,
      [&](const std::string& version) { write_record_file(file, PutOffUpdateFile{version}); });
}

}  // namespace fernwick::settings
