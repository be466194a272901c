#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "serde/record.h"
#include "serde/std_codecs.h"

// The launcher version whose update offer the player put off («Позже») is the page's own: it
// keeps it in its storage. The last version kept it in common.json as
// `network_settings.update_later_version`; that value waits in a file of its own beside
// common.json, {"version": "2.1.0"}, until the window hands it to its page.
namespace fernwick::settings {

struct PutOffUpdateFile {
  /// Unset or empty: nothing was put off.
  std::optional<std::string> version;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::PutOffUpdateFile> {
  using T = fernwick::settings::PutOffUpdateFile;
  static constexpr std::string_view name = "PutOffUpdateFile";
  static constexpr auto fields = std::tuple{field("version", &T::version).defaulted()};
};

namespace fernwick::settings {

/// The file beside `common_json` (update-later.json).
std::filesystem::path put_off_update_file_path(const std::filesystem::path& common_json);

/// The version the file names, or the empty text when it is missing or names none. A file that
/// cannot be read is reported like any settings file and counts as none. Blocking.
std::string load_put_off_update(const std::filesystem::path& file);

/// Moves a text found in `common_json` under `network_settings.update_later_version` into
/// `file` (unless `file` already exists: it wins) and answers whether common.json held the key,
/// so that the caller writes common.json again without it. Throws SettingsFileError when `file`
/// cannot be written.
bool adopt_legacy_put_off_update(std::string_view common_json, const std::filesystem::path& file);

}  // namespace fernwick::settings
