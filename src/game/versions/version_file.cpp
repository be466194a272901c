/*
 * Converts version files to and from JSON through their field tables, so callers need not include
 * the JSON header.
 */
#include "game/versions/version_file.h"

#include "serde/json.h"

namespace fernwick::game::versions {

MinecraftVersionManifest deserialize_version_manifest(std::string_view text) {
  return serde::from_json<MinecraftVersionManifest>(text);
}

std::string serialize_version_manifest(const MinecraftVersionManifest& manifest) {
  return serde::to_json(manifest);
}

}  // namespace fernwick::game::versions
