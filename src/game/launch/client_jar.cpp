#include "game/launch/client_jar.h"

#include <system_error>

#include "core/log.h"
#include "game/install/game_version.h"
#include "settings/loader_type.h"

namespace fernwick::game::launch {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::optional<fs::path> client_jar_of(const LaunchInstallation& installation,
                                      const fs::path& versions_dir) {
  const auto& game = installation.version;
  const fs::path vanilla = versions_dir / game / (game + ".jar");
  const bool old = install::is_old_or_snapshot(game);
  fs::path chosen = vanilla;
  if (old && installation.modloader_type == settings::ModloaderType::kForge &&
      installation.modloader_version) {
    const auto id = settings::loader_version_id(settings::ModloaderType::kForge, game,
                                                *installation.modloader_version);
    chosen = versions_dir / id / (id + ".jar");
  }
  if (is_file(chosen)) return chosen;
  if (old && chosen != vanilla && is_file(vanilla)) {
    log::logger("game::bootstrap::builder")
        .info("Forge own-jar not found, falling back to vanilla jar");
    return vanilla;
  }
  return std::nullopt;
}

}  // namespace fernwick::game::launch
