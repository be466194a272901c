/*
 * Builds the request addresses of the version lists by joining service bases with fixed paths; one
 * function works on any bases, the other supplies the launcher's own.
 */
#include "game/versions/version_sources.h"

#include <fmt/format.h>

#include "settings/endpoints.h"

namespace fernwick::game::versions {

// The paths bring their own leading slash, so a base "b/" would give "b//mc/game/...". Formatting
// makes new strings, so the views need to last just for the call.
VersionSources version_sources(std::string_view mojang_meta_base,
                               std::string_view fernwick_service_base,
                               std::string_view forge_files_base, std::string_view fabric_meta_base,
                               std::string_view neoforge_maven_base) {
  return {
      .game_list = fmt::format("{}/mc/game/version_manifest_v2.json", mojang_meta_base),
      .forge_index =
          fmt::format("{}/net/minecraftforge/forge/maven-metadata.json", forge_files_base),
      .forge_promotions =
          fmt::format("{}/net/minecraftforge/forge/promotions_slim.json", forge_files_base),
      .fabric_games = fmt::format("{}/v2/versions/game", fabric_meta_base),
      .optifine = fmt::format("{}/api/v1/updater/public/optifine", fernwick_service_base),
      .neoforge_metadata =
          fmt::format("{}/net/neoforged/neoforge/maven-metadata.xml", neoforge_maven_base),
  };
}

// Asks the settings for the Forge, Fabric and NeoForge bases on each call, so nothing is
// remembered here between refreshes.
VersionSources configured_version_sources() {
  return version_sources(kMojangMetaBase, settings::kFernwickServiceBase,
                         settings::forge_files_base_url(), settings::fabric_meta_base_url(),
                         settings::neoforge_maven_base_url());
}

}  // namespace fernwick::game::versions
