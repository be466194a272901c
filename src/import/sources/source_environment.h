#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fernwick::import::sources {

/// The newest release and snapshot of the published game version list.
struct LatestVersions {
  std::string release;
  std::string snapshot;
};

/// What the sources ask of the running launcher; the wiring fills it, tests with their own.
struct SourceEnvironment {
  /// None while no version list is published (also when empty).
  std::function<std::optional<LatestVersions>()> latest_versions;
  /// Whether a folder is the launcher's own default game folder; never when empty.
  std::function<bool(const std::filesystem::path&)> is_default_game_dir;
};

}  // namespace fernwick::import::sources
