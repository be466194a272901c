#include "settings/game_dirs.h"

#include <optional>
#include <string>

#include "settings/common_configuration.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

fs::path configured_or(const std::optional<std::string>& configured, fs::path fallback) {
  if (configured && !configured->empty()) return fs::path(*configured);
  return fallback;
}

}  // namespace

fs::path icons_dir(const MinecraftSettings& s) {
  return configured_or(s.icons_path, util::file::data_dirs().data_dir / "icons");
}

fs::path default_game_dir(const MinecraftSettings& s) {
  return configured_or(s.default_game_path, util::file::data_dirs().game_dir);
}

fs::path default_installations_dir(const MinecraftSettings& s) {
  return configured_or(s.default_installations_path, util::file::data_dirs().data_dir / "installations");
}

fs::path icons_dir(const CommonConfiguration& c) { return icons_dir(c.minecraft_settings); }
fs::path default_game_dir(const CommonConfiguration& c) {
  return default_game_dir(c.minecraft_settings);
}
fs::path default_installations_dir(const CommonConfiguration& c) {
  return default_installations_dir(c.minecraft_settings);
}

}  // namespace fernwick::settings
