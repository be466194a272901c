/*
 * Connects the content-source interface to the Modrinth functions. Searching, installing and
 * looking up versions are handed on with their arguments moved, while the category list is put
 * together here from the shared repository and a filter. Nothing is caught on the way, so an
 * exception from an awaited call reaches the caller as it was thrown.
 */
#include "content/providers/modrinth/modrinth_provider.h"

#include "content/providers/modrinth/modrinth_install.h"
#include "content/providers/modrinth/modrinth_repository.h"
#include "content/providers/modrinth/modrinth_search.h"

namespace fernwick::content::providers::modrinth {
namespace asio = boost::asio;

asio::awaitable<std::vector<ModificationCategory>> ModrinthProvider::categories(
    std::string project_type) const {
  // The first call in a process may fetch the catalogue and write its cache file; later ones get
  // the stored repository. `project_type` is held by value, so it outlives that wait.
  const ModrinthRepository* repository = co_await modrinth_repository();
  co_return filter_categories_by_type(*repository, project_type);
}

asio::awaitable<ModificationSearchPage> ModrinthProvider::search(
    ModificationSearchRequest request) const {
  co_return co_await modrinth_search(std::move(request));
}

asio::awaitable<InstalledFile> ModrinthProvider::install(InstallRequest request) const {
  co_return co_await modrinth_install(std::move(request));
}

asio::awaitable<InstalledFile> ModrinthProvider::install_version(
    InstallVersionRequest request) const {
  co_return co_await modrinth_install_version(std::move(request));
}

asio::awaitable<std::optional<AvailableVersion>> ModrinthProvider::versions(
    std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
    std::string game_version) const {
  co_return co_await modrinth_available_version(std::move(project_id),
                                                std::move(installed_version_id), std::move(loader),
                                                std::move(game_version));
}

}  // namespace fernwick::content::providers::modrinth
