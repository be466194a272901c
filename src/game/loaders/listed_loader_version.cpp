/*
 * Looks up which loader version to use for a game version. Forge and NeoForge answer from the
 * current versions repository without awaiting anything, so it has to be set before they are
 * called. Fabric and Quilt await a fetch from their meta service and turn exceptions into the
 * error text.
 */
#include "game/loaders/listed_loader_version.h"

#include <vector>

#include "game/versions/loader_meta_client.h"
#include "game/versions/version_lookups.h"
#include "game/versions/versions_repository.h"
#include "settings/endpoints.h"

namespace fernwick::game::loaders {
namespace {

using Listed = std::expected<std::optional<std::string>, std::string>;

Listed repository_missing() {
  return std::unexpected(std::string("Version repository not initialized"));
}

Listed first_of(const std::vector<versions::LoaderMetaItem>& items) {
  // No build for the game version is a success without a value, not an error; it also keeps
  // front() off an empty vector.
  if (items.empty()) return std::nullopt;
  return items.front().loader.version;
}

}  // namespace

ListedVersion listed_forge_version(std::string game_version) {
  const auto repository = versions::current_versions_repository();
  if (!repository) co_return repository_missing();
  const auto entry = versions::forge_versions_for(*repository, game_version);
  // A recommended build wins even when the latest one is newer.
  co_return Listed(entry.recommended.value_or(entry.latest));
}

ListedVersion listed_neoforge_version(std::string game_version) {
  const auto repository = versions::current_versions_repository();
  if (!repository) co_return repository_missing();
  const auto builds = versions::neoforge_versions_for(repository->neoforge_versions, game_version);
  // Checked first, since front() needs at least one build.
  if (builds.empty()) co_return Listed(std::nullopt);
  co_return Listed(builds.front());
}

ListedVersion listed_fabric_version(std::string game_version) {
  try {
    // Named before it is awaited: g++ 12 destroys temporaries of an awaited expression twice.
    auto fetching =
        versions::fetch_fabric_versions(settings::fabric_meta_base_url(), std::move(game_version));
    // The await stays inside the try block, so a failure thrown during the fetch is caught here as
    // well.
    co_return first_of(co_await std::move(fetching));
  } catch (const std::exception& failure) {
    co_return Listed(std::unexpected(std::string(failure.what())));
  }
}

ListedVersion listed_quilt_version(std::string game_version) {
  try {
    auto fetching =
        versions::fetch_quilt_versions(settings::quilt_meta_base_url(), std::move(game_version));
    co_return first_of(co_await std::move(fetching));
  } catch (const std::exception& failure) {
    co_return Listed(std::unexpected(std::string(failure.what())));
  }
}

}  // namespace fernwick::game::loaders
