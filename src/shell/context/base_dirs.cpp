#include "shell/context/base_dirs.h"

#include <cstdlib>
#include <string>

namespace fernwick::shell::context {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg_folder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/") / below_home;
}

}  // namespace

std::optional<std::filesystem::path> BaseDirs::folder_of(std::string_view variable) const {
  if (variable == "$APPCONFIG") return config;
  if (variable == "$APPDATA") return data;
  if (variable == "$APPLOCALDATA") return local_data;
  if (variable == "$APPCACHE") return cache;
  if (variable == "$APPLOG") return log;
  return std::nullopt;
}

BaseDirs app_base_dirs(std::string_view identifier) {
  const std::string id(identifier);
  BaseDirs dirs;
  dirs.config = xdg_folder("XDG_CONFIG_HOME", ".config") / id;
  dirs.data = xdg_folder("XDG_DATA_HOME", ".local/share") / id;
  // Linux keeps no roaming/local split: both data variables name the same folder.
  dirs.local_data = dirs.data;
  dirs.cache = xdg_folder("XDG_CACHE_HOME", ".cache") / id;
  dirs.log = xdg_folder("XDG_STATE_HOME", ".local/state") / id / "logs";
  return dirs;
}

}  // namespace fernwick::shell::context
