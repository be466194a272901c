/*
 * Builds the Modrinth catalogue and shares it through a set-once slot. A call first looks in the
 * slot; when it is empty, the cache file is made sure of, both tag lists are fetched and joined,
 * the file is written and the result is stored. That order matters, since a failure with the file
 * leaves the slot empty for a later attempt. Filtering by project type then works on the stored
 * entries without further requests.
 */
#include "content/providers/modrinth/modrinth_repository.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "content/providers/modrinth/modrinth_endpoint.h"
#include "content/providers/modrinth/modrinth_log.h"
#include "content/providers/provider_error.h"
#include "core/log.h"
#include "platform/atomic_file.h"
#include "serde/json.h"
#include "serde/value.h"
#include "util/file/data_dirs.h"

namespace fernwick::content::providers::modrinth {
namespace asio = boost::asio;
namespace fs = std::filesystem;

// constinit makes the compiler reject any initializer that would have to run at startup, so the
// slot is ready before dynamic initialization begins.
constinit SetOnce<ModrinthRepository> MODRINTH_REPOSITORY{
    "Modrinth repository not initialized", "MODRINTH_REPOSITORY already initialized"};

namespace {

// A list that did not arrive is no list: the catalogue is kept with whatever came.
template <class T>
asio::awaitable<std::vector<T>> fetch_list(std::string url) {
  try {
    co_return co_await modrinth_get_json<std::vector<T>>(std::move(url));
  } catch (const std::exception&) {
    // Each list has its own handler, so a failed category request still leaves the loader entries,
    // and the other way round.
    co_return std::vector<T>{};
  }
}

// Creates the cache file empty when it is missing, so that a folder that cannot take it ends
// the build before any request.
void ensure_cache_file(const fs::path& cache_file) {
  // With the error_code overload a failed query answers false instead of throwing, and the attempt
  // to open the file below then decides.
  std::error_code ec;
  if (fs::exists(cache_file, ec)) return;
  // Append mode creates a missing file but does not truncate one that appeared after the check.
  std::ofstream created(cache_file, std::ios::binary | std::ios::app);
  if (!created) {
    throw ProviderError(fmt::format("Failed to initialize Modrinth: {}", std::strerror(errno)));
  }
}

void write_cache_file(const fs::path& cache_file, const std::vector<ModrinthCategory>& list) {
  try {
    platform::atomic_write_file(cache_file, categories_file_text(list));
  } catch (const std::exception& failure) {
    // Gives write failures the same type and prefix as a failure to create the file, so callers
    // meet one kind of error.
    throw ProviderError(fmt::format("Failed to initialize Modrinth: {}", failure.what()));
  }
}

}  // namespace

std::vector<ModrinthCategory> with_loader_entries(std::vector<ModrinthCategory> categories,
                                                  const std::vector<ModrinthLoader>& loaders) {
  for (const ModrinthLoader& loader : loaders) {
    // A loader "fabric" with types "mod" and "modpack" adds {"fabric", "mod"} and then {"fabric",
    // "modpack"}, both with the loader's icon.
    for (const std::string& type : loader.supported_project_types)
      categories.push_back({loader.icon, loader.name, type, "loader"});
  }
  return categories;
}

std::string categories_file_text(const std::vector<ModrinthCategory>& categories) {
  // A value tree keeps its object keys sorted, which gives the file its key order.
  return serde::to_json(serde::to_value(categories));
}

asio::awaitable<ModrinthRepository> fetch_modrinth_catalogue(std::string base) {
  auto categories = co_await fetch_list<ModrinthCategory>(base + "/tag/category");
  const auto loaders = co_await fetch_list<ModrinthLoader>(base + "/tag/loader");
  co_return ModrinthRepository{with_loader_entries(std::move(categories), loaders)};
}

asio::awaitable<const ModrinthRepository*> modrinth_repository(SetOnce<ModrinthRepository>& slot,
                                                               const fs::path& cache_file) {
  // The pointer refers to the object inside the slot, so it is good for as long as the slot is.
  if (const auto* stored = slot.try_get()) co_return stored;
  ensure_cache_file(cache_file);
  ModrinthRepository built = co_await fetch_modrinth_catalogue(modrinth_base_url());
  // The count has to be taken before `built` is moved into the slot below.
  modrinth_log().debug("Loaded modrinth categories: {}", built.categories.size());
  write_cache_file(cache_file, built.categories);
  // Another call may have filled the slot while this one was waiting for the network. The outcome
  // is therefore not checked here, and the stored object is read back so that callers share one
  // repository.
  slot.try_set(std::move(built));
  if (const auto* stored = slot.try_get()) co_return stored;
  throw ProviderError("Failed to get Modrinth repository");
}

asio::awaitable<const ModrinthRepository*> modrinth_repository() {
  // The path is a temporary passed by reference; it lives until the end of this full expression,
  // so the call must be awaited right here and not kept for later.
  co_return co_await modrinth_repository(
      MODRINTH_REPOSITORY, util::file::data_dirs().data_dir / "modrinth-categories.json");
}

std::vector<ModificationCategory> filter_categories_by_type(const ModrinthRepository& repository,
                                                            std::string_view project_type) {
  std::vector<ModificationCategory> kept;
  for (const ModrinthCategory& category : repository.categories) {
    // Type and header must both match, since loader entries carry project types too.
    if (category.project_type == project_type && category.header == "categories")
      kept.push_back({category.name, category.name});
  }
  return kept;
}

}  // namespace fernwick::content::providers::modrinth
