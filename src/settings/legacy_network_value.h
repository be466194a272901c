#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "serde/value.h"

namespace fernwick::settings {

/// The value an older version kept under `network_settings.<key>` of common.json, when the file's
/// text holds that key; none otherwise, also for a text that does not read (the settings load
/// reports that one itself).
std::optional<serde::Value> legacy_network_value(std::string_view common_json,
                                                 std::string_view key);

/// For a setting that moved out of common.json into a file of its own: answers whether
/// common.json holds `network_settings.<key>` (so that the caller writes it again without the
/// key), and when it holds a non-empty text there and `file` does not exist yet, hands the text
/// to `write`, which puts it into `file`. A file already there wins.
bool adopt_legacy_network_text(std::string_view common_json, std::string_view key,
                               const std::filesystem::path& file,
                               const std::function<void(const std::string&)>& write);

}  // namespace fernwick::settings
