#pragma once

#include "game/versions/version_file.h"

namespace fernwick::game::versions {

/// Merges a child version file (a loader profile, an OptiFine file, a component) into its parent,
/// which becomes the merged record. Lists are appended parent first, without de-duplication;
/// `downloads` entries of the child replace the parent's of the same name; a non-empty child
/// `mainClass`, a present child `minecraftArguments` and a present child `logging` win; the
/// identity fields (`id`, `type`, times, `inheritsFrom`, `clientVersion`, asset index, assets,
/// compliance level, Java version) always stay the parent's. Follows no inheritance by itself.
void merge_version_manifest(MinecraftVersionManifest& parent, MinecraftVersionManifest child);

}  // namespace fernwick::game::versions
