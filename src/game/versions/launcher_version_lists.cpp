#include "game/versions/launcher_version_lists.h"

#include "command/main_window.h"
#include "core/log.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"

namespace fernwick::game::versions {

std::filesystem::path version_lists_dir() {
  return settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& config) {
    return settings::default_game_dir(config);
  }) / "versions";
}

void announce_versions_updated() {
  if (!command::MAIN_WINDOW.is_set()) {
    log::logger("api::version_list_repository")
        .warn("Version lists refreshed before the window existed; not announcing");
    return;
  }
  command::emit_event("versions:updated", "true");
}

}  // namespace fernwick::game::versions
