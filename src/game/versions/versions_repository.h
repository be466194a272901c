#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "game/versions/game_version_list.h"
#include "game/versions/loader_version_lists.h"

namespace fernwick::game::versions {

/// The version lists the launcher offers, replaced as a whole and never changed once published.
/// A mod-loader list may be empty (its source failed and nothing was cached).
struct VersionsRepository {
  MinecraftVersionList minecraft_versions;
  std::vector<ForgeVersion> forge_versions;
  std::vector<FabricVersion> fabric_versions;
  std::vector<OptifineVersion> optifine_versions;
  std::vector<std::string> neoforge_versions;
};

/// A process-wide slot of the current repository. Readers copy the shared reference under a
/// short read lock and work on their copy, so a publication never changes what a reader holds.
class VersionRepositorySlot {
 public:
  /// The current repository, or nullptr while nothing has been published.
  std::shared_ptr<const VersionsRepository> current() const;
  /// Replaces the current repository; the previous one lives on while a reader holds it.
  void publish(VersionsRepository repository);

 private:
  mutable std::shared_mutex mutex_;
  std::shared_ptr<const VersionsRepository> current_;
};

/// The launcher's one version repository: empty until the start-up loader publishes the lists,
/// possibly for a whole run.
extern VersionRepositorySlot VERSION_REPOSITORY;

/// The text every reader answers while `VERSION_REPOSITORY` is empty.
inline constexpr std::string_view kRepositoryNotInitialized = "Version repository not initialized";

/// The current repository of `VERSION_REPOSITORY`, or nullptr.
std::shared_ptr<const VersionsRepository> current_versions_repository();

}  // namespace fernwick::game::versions
