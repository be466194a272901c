#include "game/versions/component_manifest.h"

#include <system_error>

namespace fernwick::game::versions {

namespace fs = std::filesystem;

fs::path component_manifest_in(const fs::path& folder, std::string_view uid) {
  return folder / "components" / uid / "component.json";
}

fs::path component_manifest_path(const fs::path& launch_dir, const fs::path& game_dir,
                                 std::string_view uid) {
  if (!game_dir.empty()) {
    fs::path own = component_manifest_in(game_dir, uid);
    std::error_code error;
    if (fs::exists(fs::symlink_status(own, error))) return own;
  }
  return component_manifest_in(launch_dir, uid);
}

}  // namespace fernwick::game::versions
