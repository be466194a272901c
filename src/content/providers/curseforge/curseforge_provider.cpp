/*
 * Forwards each provider operation to the CurseForge free functions, with logic of its own only
 * for categories, where it joins the cached list with the class id of the project type.
 */
#include "content/providers/curseforge/curseforge_provider.h"

#include "content/providers/curseforge/curseforge_categories.h"
#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/curseforge/curseforge_install.h"
#include "content/providers/curseforge/curseforge_search.h"

namespace fernwick::content::providers::curseforge {
namespace asio = boost::asio;

asio::awaitable<std::vector<ModificationCategory>> CurseForgeProvider::categories(
    std::string project_type) const {
  // get() returns only once a list is stored, so the pointer is not null; a failed load throws
  // instead. The list belongs to a static object and outlives this call.
  const auto* list = co_await curseforge_category_list().get();
  co_return categories_of_class(*list, curseforge_class_id(project_type));
}

// The request is taken by value because an awaitable starts only when awaited, when a caller's
// temporary could already be gone.
asio::awaitable<ModificationSearchPage> CurseForgeProvider::search(
    ModificationSearchRequest request) const {
  co_return co_await curseforge_search(std::move(request));
}

asio::awaitable<InstalledFile> CurseForgeProvider::install(InstallRequest request) const {
  co_return co_await curseforge_install(std::move(request));
}

asio::awaitable<InstalledFile> CurseForgeProvider::install_version(
    InstallVersionRequest request) const {
  co_return co_await curseforge_install_version(std::move(request));
}

asio::awaitable<std::optional<AvailableVersion>> CurseForgeProvider::versions(
    std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
    std::string game_version) const {
  co_return co_await curseforge_available_version(std::move(project_id),
                                                  std::move(installed_version_id),
                                                  std::move(loader), std::move(game_version));
}

}  // namespace fernwick::content::providers::curseforge
