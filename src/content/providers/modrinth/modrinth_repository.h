#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modrinth/modrinth_records.h"
#include "content/providers/provider_records.h"
#include "core/set_once.h"

namespace fernwick::content::providers::modrinth {

/// The catalogue of the running process: the API's categories in its order, then one entry per
/// loader and project type it supports (header "loader"). Never changed once stored.
struct ModrinthRepository {
  std::vector<ModrinthCategory> categories;
};

/// Filled by the first build that gets its cache file written; never emptied or refreshed.
extern constinit SetOnce<ModrinthRepository> MODRINTH_REPOSITORY;

/// The categories followed by the loader entries: for each loader in order and each project
/// type it supports in order, {icon, name, that type, "loader"}.
std::vector<ModrinthCategory> with_loader_entries(std::vector<ModrinthCategory> categories,
                                                  const std::vector<ModrinthLoader>& loaders);

/// The text of modrinth-categories.json: one compact array, each object's keys sorted
/// (header, icon, name, project_type), a missing icon as null.
std::string categories_file_text(const std::vector<ModrinthCategory>& categories);

/// Asks `{base}/tag/category` and `{base}/tag/loader` and joins what arrived; a request that
/// fails in any way adds nothing and is not logged.
boost::asio::awaitable<ModrinthRepository> fetch_modrinth_catalogue(std::string base);

/// Builds the repository once per process and answers it: makes sure the cache file can be
/// written before any request (the data folder's modrinth-categories.json), fetches the
/// catalogue, writes the file and stores the repository. A stored one is answered at once.
/// Throws ProviderError "Failed to initialize Modrinth: {}" when the file cannot be written
/// (nothing is stored, so the next use builds again).
boost::asio::awaitable<const ModrinthRepository*> modrinth_repository();

/// The same over another cache file and slot (tests).
boost::asio::awaitable<const ModrinthRepository*> modrinth_repository(
    SetOnce<ModrinthRepository>& slot, const std::filesystem::path& cache_file);

/// The categories the page searches by for a project type: the entries of that exact type
/// whose header is "categories", each with its name as id and name.
std::vector<ModificationCategory> filter_categories_by_type(const ModrinthRepository& repository,
                                                            std::string_view project_type);

}  // namespace fernwick::content::providers::modrinth
