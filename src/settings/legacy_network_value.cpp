/*
 * Finds a value under network_settings in the text of common.json and can hand it on to a separate
 * file through the caller's write function.
 */
#include "settings/legacy_network_value.h"

#include <system_error>

#include "core/error.h"
#include "serde/json.h"

namespace fernwick::settings {

std::optional<serde::Value> legacy_network_value(std::string_view common_json,
                                                 std::string_view key) {
  // A plain text search spares the parse when the key appears nowhere. A hit may come from another
  // section, so the parsed lookup below decides.
  if (common_json.find(key) == std::string_view::npos) return std::nullopt;
  try {
    const serde::Value document = serde::parse_value(common_json);
    const serde::Value* network = document.find("network_settings");
    if (network == nullptr || !network->is_object()) return std::nullopt;
    const serde::Value* value = network->find(key);
    if (value == nullptr) return std::nullopt;
    return *value;
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool adopt_legacy_network_text(std::string_view common_json, std::string_view key,
                               const std::filesystem::path& file,
                               const std::function<void(const std::string&)>& write) {
  const auto legacy = legacy_network_value(common_json, key);
  if (!legacy) return false;
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link counts as an existing file and
  // is left alone.
  if (legacy->is_string() && !legacy->as_string().empty() &&
      !std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    write(legacy->as_string());
  }
  return true;
}

}  // namespace fernwick::settings
