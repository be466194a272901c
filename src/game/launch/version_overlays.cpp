/*
 * Extends an already loaded manifest in place with files found on disk. OptiFine goes first and
 * the components follow in list order, so each merge works on the result of the one before;
 * reordering them can change the outcome. OptiFine's failure returns before anything has been
 * merged.
 */
#include "game/launch/version_overlays.h"

#include <fmt/format.h>

#include "core/log.h"
#include "game/versions/component_manifest.h"
#include "game/versions/version_file_reader.h"
#include "game/versions/version_merge.h"

namespace fernwick::game::launch {

namespace fs = std::filesystem;

std::expected<void, GameError> lay_version_overlays(versions::MinecraftVersionManifest& manifest,
                                                    const fs::path& launch_dir,
                                                    const VersionOverlays& overlays) {
  if (overlays.optifine) {
    const auto& choice = *overlays.optifine;
    // Game 1.20.1 with type HD_U and patch I6 gives "1.20.1-optifine-HD_U_I6", used for both the
    // folder and the file name.
    const std::string id =
        fmt::format("{}-optifine-{}_{}", overlays.game_version, choice.type, choice.patch);
    auto optifine = versions::read_version_file_now(launch_dir / "versions" / id / (id + ".json"));
    if (!optifine)
      return std::unexpected(GameError(GameErrorKind::kManifestError, optifine.error().what()));
    versions::merge_version_manifest(manifest, std::move(*optifine));
  }
  for (const auto& uid : overlays.component_uids) {
    const fs::path file = versions::component_manifest_path(launch_dir, overlays.game_dir, uid);
    // The error_code overload does not throw; a path that cannot be checked counts as absent.
    if (std::error_code error; !fs::exists(file, error)) continue;
    auto component = versions::read_version_file_now(file);
    if (!component) {
      log::logger("game::bootstrap::builder")
          .warn("Failed to load component {}: {}", uid, component.error().what());
      continue;
    }
    versions::merge_version_manifest(manifest, std::move(*component));
  }
  return {};
}

}  // namespace fernwick::game::launch
