#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"

namespace fernwick::settings {

/// The module path the settings files log under ("Fernwick::api::config"), also for a failed
/// write that the file's owner reports.
inline constexpr std::string_view kConfigLog = "api::config";

/// A settings file that could not be written; the text is "Failed to write {path}: {cause}".
class SettingsFileError : public Error {
 public:
  using Error::Error;
};

/// The whole text of a settings file, or none when it does not exist. Throws
/// SettingsFileError when it exists but cannot be opened or read, or is no regular file (a
/// folder, a pipe, a device).
std::optional<std::string> read_settings_text(const std::filesystem::path& path);

/// Logs at error level "Config {path} is unreadable ({reason}); using defaults" and remembers
/// that the file must be kept: the first later save of that path moves it aside as
/// "<name>.corrupt-<unix ms>" before it writes. Only a missing file is ever replaced directly.
void report_unreadable(const std::filesystem::path& path, std::string_view reason);

/// Writes `json` over `path` through a temporary file that is flushed to disk before it is
/// renamed, then flushes the folder. A file reported unreadable is moved aside first (and the
/// move logged). Throws SettingsFileError "Failed to write {path}: {cause}"; the target keeps
/// its previous content on failure.
void write_settings_text(const std::filesystem::path& path, std::string_view json);

/// The load rule shared by every settings file:
/// - missing file: `make_default()`, written back with `save_default` (which reports its own
///   failure), and returned;
/// - unreadable or unparsable file: reported (see report_unreadable) and `make_default()`
///   returned; the file is kept;
/// - otherwise the record `parse(text)` gives.
/// `parse` throws a fernwick::Error whose text is the reader's message.
template <class Parse, class MakeDefault, class SaveDefault>
auto load_settings_file(const std::filesystem::path& path, Parse parse, MakeDefault make_default,
                        SaveDefault save_default) -> decltype(make_default()) {
  std::optional<std::string> text;
  try {
    text = read_settings_text(path);
  } catch (const Error& e) {
    report_unreadable(path, e.what());
    return make_default();
  }
  if (!text) {
    auto record = make_default();
    save_default(record);
    return record;
  }
  try {
    return parse(*text);
  } catch (const Error& e) {
    report_unreadable(path, e.what());
    return make_default();
  }
}

/// The files of the data directory.
std::filesystem::path common_config_file_path();
std::filesystem::path profiles_file_path();
std::filesystem::path installations_file_path();
std::filesystem::path store_roots_file_path();

}  // namespace fernwick::settings
