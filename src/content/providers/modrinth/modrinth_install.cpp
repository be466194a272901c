/*
 * Chooses Modrinth versions for update checks and installs, and places their files in the target
 * folder. The three public operations wait for the repository before they fetch anything. Both
 * installs then keep one order: choose the file, tell the caller, stop if a file of that name is
 * present, announce the download, and fetch it. Only modrinth_install goes on to dependencies,
 * after the main file is in place.
 */
#include "content/providers/modrinth/modrinth_install.h"

#include "content/providers/content_folders.h"
#include "content/providers/content_install.h"
#include "content/providers/modrinth/modrinth_repository.h"
#include "content/providers/modrinth/modrinth_versions.h"
#include "content/providers/provider_error.h"
#include "content/providers/version_order.h"

namespace fernwick::content::providers::modrinth {
namespace asio = boost::asio;

namespace {

// Turns an optional filter into the list the version fetch takes; an unset value becomes an empty
// list, which does not narrow the result.
std::vector<std::string> listed(const std::optional<std::string>& value) {
  return value ? std::vector<std::string>{*value} : std::vector<std::string>{};
}

SourceFile source_file(const ModrinthModVersionFile& file) {
  return {file.url, file.filename, file.size, published_digest(file)};
}

// A required dependency without a project id is left out, because the lookup can only search by
// project.
std::vector<std::string> required_dependencies(const ModrinthProjectVersion& version) {
  std::vector<std::string> ids;
  for (const auto& dependency : version.dependencies) {
    if (dependency.dependency_type == "required" && dependency.project_id)
      ids.push_back(*dependency.project_id);
  }
  return ids;
}

// The current count stays at its default of 0, so this marks the start of the download with the
// published size as its total.
void announce_download(const std::string& id, const std::string& name, std::uint64_t size) {
  emit_mod_download_progress({.id = id, .name = name, .total = size, .phase = "downloading"});
}

// The versions for the request, falling back to every game version when none suits the one
// asked for.
asio::awaitable<std::vector<ModrinthProjectVersion>> versions_for(const InstallRequest& request) {
  auto versions = co_await fetch_modrinth_project_versions(
      request.modification_id, listed(request.loader), listed(request.game_version));
  // Repeating makes sense only if a game version narrowed the first fetch. The loader filter
  // stays: a request for "fabric" and "1.21" that finds nothing is repeated for "fabric" alone.
  if (versions.empty() && request.game_version) {
    std::vector<std::string> every_game_version;
    versions = co_await fetch_modrinth_project_versions(
        request.modification_id, listed(request.loader), std::move(every_game_version));
  }
  co_return versions;
}

DependencyLookup dependency_lookup(const InstallRequest& request) {
  // The filters are copied into the closure, so the lookup does not refer to the request. As the
  // lambda is a coroutine that reads its captures, the closure must outlive each awaitable it
  // returns.
  return [loaders = listed(request.loader), games = listed(request.game_version)](
             const std::string& project_id) -> asio::awaitable<std::optional<ResolvedDependency>> {
    std::vector<ModrinthProjectVersion> versions;
    try {
      // Unlike the main project, a dependency gets no second fetch for every game version.
      versions = co_await fetch_modrinth_project_versions(project_id, loaders, games);
    } catch (const std::exception&) {
      // A failed fetch gives the same answer as a project without a suitable version, so one
      // dependency's error does not escape from the lookup.
      co_return std::nullopt;
    }
    const auto* version = choose_version(versions);
    const auto* file = version ? choose_file(*version) : nullptr;
    if (!file) co_return std::nullopt;
    co_return ResolvedDependency{project_id, source_file(*file), version->id,
                                 version->version_number};
  };
}

}  // namespace

asio::awaitable<std::optional<AvailableVersion>> modrinth_available_version(
    std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
    std::string game_version) {
  co_await modrinth_repository();
  std::vector<std::string> game_versions{std::move(game_version)};
  const auto versions = co_await fetch_modrinth_project_versions(project_id, listed(loader),
                                                                 std::move(game_versions));
  const auto* chosen = choose_version(versions);
  // A chosen version without an id compares as an empty string.
  if (!chosen || chosen->id.value_or("") == installed_version_id) co_return std::nullopt;
  // Only a version published after the installed one is an update, never a step back.
  std::optional<std::string> installed_date;
  for (const auto& version : versions) {
    if (version.id == installed_version_id) installed_date = version.date_published;
  }
  // The fetched list is narrowed by loader and game version, so an installed version made for
  // another game version is missing from it. Its date then takes a request of its own.
  if (!installed_date) {
    auto installed = fetch_modrinth_version(installed_version_id);
    installed_date = (co_await std::move(installed)).date_published;
  }
  if (!published_after(chosen->date_published, *installed_date)) co_return std::nullopt;
  co_return AvailableVersion{chosen->id.value_or(""), chosen->version_number};
}

asio::awaitable<InstalledFile> modrinth_install(InstallRequest request) {
  co_await modrinth_repository();
  const auto versions = co_await versions_for(request);
  const auto* version = choose_version(versions);
  if (!version) throw ProviderError("No versions found for this mod");
  const auto* file = choose_file(*version);
  if (!file) throw ProviderError("No files found");
  const auto dependencies = required_dependencies(*version);
  // Built before the download because the same record is passed to before_placing and returned on
  // each successful path.
  InstalledFile installed{file->filename, version->id, version->version_number};
  co_await tell_chosen(request.before_placing, installed, file->size);
  // Returning here also skips the dependencies: they are handled only when this call downloads the
  // main file itself.
  if (already_present(file_in_content_dir(request.target_dir, file->filename))) co_return installed;
  announce_download(request.modification_id, request.modification_name, file->size);
  ProgressLabel label{request.modification_id, request.modification_name, "downloading"};
  co_await download_into(request.target_dir, source_file(*file), std::move(label),
                         request.cancel_token);
  if (dependencies.empty()) co_return installed;
  const DependencyPolicy policy{.source = "modrinth",
                                .event_for_skipped = false,
                                .names_item = true,
                                .log_target = "modification::modrinth::provider"};
  const auto failure =
      co_await install_dependencies(request, dependencies, dependency_lookup(request), policy);
  // The error carries the installed file, since the main file is already in the folder and stays
  // there although the call fails.
  if (failure) throw DependencyDownloadError(*failure, installed);
  co_return installed;
}

asio::awaitable<InstalledFile> modrinth_install_version(InstallVersionRequest request) {
  co_await modrinth_repository();
  const auto version = co_await fetch_modrinth_version(request.version_id);
  // The version is fetched by its id alone, so its project is compared before the caller is told
  // of a file or anything is placed.
  if (version.project_id != request.project_id)
    throw ProviderError("Version does not belong to this project");
  const auto* file = choose_file(version);
  if (!file) throw ProviderError("No files found");
  InstalledFile installed{file->filename, request.version_id, version.version_number};
  co_await tell_chosen(request.before_placing, installed, file->size);
  // The caller has been told of the file by now, so a file already present ends the call with no
  // progress event from here.
  if (already_present(file_in_content_dir(request.target_dir, file->filename))) co_return installed;
  announce_download(request.project_id, request.name, file->size);
  ProgressLabel label{request.project_id, request.name, "downloading"};
  co_await download_into(request.target_dir, source_file(*file), std::move(label),
                         request.cancel_token);
  co_return installed;
}

}  // namespace fernwick::content::providers::modrinth
