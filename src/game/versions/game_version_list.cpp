#include "game/versions/game_version_list.h"

namespace fernwick::game::versions {

std::string_view version_type_name(VersionType type) {
  switch (type) {
    case VersionType::Release: return "Release";
    case VersionType::Snapshot: return "Snapshot";
    case VersionType::OldBeta: return "OldBeta";
    case VersionType::OldAlpha: return "OldAlpha";
    case VersionType::Unknown: break;
  }
  return "Unknown";
}

const Version* MinecraftVersionList::find(std::string_view id) const {
  for (const Version& version : versions) {
    if (version.id == id) return &version;
  }
  return nullptr;
}

}  // namespace fernwick::game::versions
