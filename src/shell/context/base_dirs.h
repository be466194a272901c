#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace fernwick::shell::context {

/// The folders that the page's path patterns start from ("$APPCONFIG", "$APPDATA",
/// "$APPLOCALDATA", "$APPCACHE", "$APPLOG"): the XDG folders of the application identifier
/// (docs/shell.md has the table).
struct BaseDirs {
  std::filesystem::path config;
  std::filesystem::path data;
  std::filesystem::path local_data;
  std::filesystem::path cache;
  std::filesystem::path log;

  /// The folder of a variable name with its "$", or nothing for another name.
  std::optional<std::filesystem::path> folder_of(std::string_view variable) const;
};

/// The base folders of `identifier` from XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
/// XDG_STATE_HOME (each defaulting below HOME as the XDG rules say), read afresh each call.
BaseDirs app_base_dirs(std::string_view identifier);

}  // namespace fernwick::shell::context
