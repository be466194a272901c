/*
 * Installs CurseForge files and checks for newer ones. An install lists the project's files, picks
 * one, tells the hook, stops if the name is already in the folder, downloads, and only then
 * follows the required dependencies, which go through the same listing and picking. Installing a
 * given version takes the same path without the picking and the dependencies. The update check
 * shares the picker but turns a failed request into a warning and no update.
 */
#include "content/providers/curseforge/curseforge_install.h"

#include <fmt/format.h>

#include "content/providers/content_folders.h"
#include "content/providers/content_install.h"
#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/curseforge/curseforge_files.h"
#include "content/providers/provider_error.h"
#include "content/providers/version_order.h"
#include "core/log.h"

namespace fernwick::content::providers::curseforge {
namespace asio = boost::asio;

namespace {

constexpr std::int32_t kRequiredDependency = 3;

// The empty address is only a filler: each caller tests download_url before it gets here.
SourceFile source_file(const CurseForgeFile& file) {
  return {file.download_url.value_or(""), file.file_name, file.file_length, published_digest(file)};
}

InstalledFile installed_file(const CurseForgeFile& file) {
  return {file.file_name, std::to_string(file.id), file.display_name};
}

// The files of the project for the request's game version and loader; when none suits the game
// version, the files of any game version for the loader (a failure of that second request
// counts as no file). Dependencies are looked up the same way as the main file, so that they
// suit the same game.
asio::awaitable<std::vector<CurseForgeFile>> files_for(std::string project_id,
                                                       const InstallRequest& request,
                                                       std::string page_size, std::string context) {
  // The arguments are copied, not moved, because the fallback below needs them again. An error of
  // this first request passes to the caller.
  auto files = co_await fetch_curseforge_files(
      project_id, files_query(page_size, request.game_version, request.loader), context);
  // Without a game version the second query would equal the first, so it is not sent.
  if (files.empty() && request.game_version) {
    try {
      files = co_await fetch_curseforge_files(
          project_id, files_query(page_size, std::nullopt, request.loader), context);
    } catch (const std::exception&) {
      files.clear();
    }
  }
  co_return files;
}

std::vector<std::string> required_dependencies(const CurseForgeFile& file) {
  std::vector<std::string> ids;
  for (const auto& dependency : file.dependencies) {
    if (dependency.relation_type == kRequiredDependency)
      ids.push_back(std::to_string(dependency.mod_id));
  }
  return ids;
}

// The lookup holds `request` by reference and must not outlive it; curseforge_install() awaits the
// whole dependency run while the request sits in its own frame.
DependencyLookup dependency_lookup(const InstallRequest& request) {
  return [&request](
             const std::string& project_id) -> asio::awaitable<std::optional<ResolvedDependency>> {
    std::vector<CurseForgeFile> files;
    try {
      files = co_await files_for(project_id, request, "10", "CurseForge dependency files");
    } catch (const std::exception&) {
      co_return std::nullopt;
    }
    const auto* file = pick_file(files);
    // A dependency without a download address is answered with nothing and so skipped, where the
    // main file would fail with the restricted marker.
    if (!file || !file->download_url) co_return std::nullopt;
    co_return ResolvedDependency{project_id, source_file(*file), std::to_string(file->id),
                                 file->display_name};
  };
}

spdlog::logger& logger() { return log::logger("modification::curseforge::provider"); }

// Whether the picked file is newer than the installed one: by their dates when the listing
// holds both, else by their ids, which the service hands out in increasing order.
bool newer_than_installed(const CurseForgeFile& picked, const std::vector<CurseForgeFile>& files,
                          const std::string& installed_version_id) {
  for (const auto& file : files) {
    if (std::to_string(file.id) == installed_version_id && file.file_date && picked.file_date) {
      return published_after(*picked.file_date, *file.file_date);
    }
  }
  try {
    std::size_t used = 0;
    // stoll stops at the first character that is no digit, so `used` must cover the whole text:
    // "5012x" gives 5012 with 4 of 5 characters used and counts as not newer. Text without a
    // leading number throws, which also ends in false.
    const auto installed = std::stoll(installed_version_id, &used);
    return used == installed_version_id.size() && picked.id > installed;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

asio::awaitable<std::optional<AvailableVersion>> curseforge_available_version(
    std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
    std::string game_version) {
  std::vector<CurseForgeFile> files;
  try {
    // There is no fallback to other game versions here, unlike in files_for(), so an update is
    // offered only from the files listed for this game version.
    files = co_await fetch_curseforge_files(project_id, files_query("10", game_version, loader),
                                            "CurseForge mod files");
  } catch (const std::exception& e) {
    logger().warn("Update check of CurseForge project {} failed: {}", project_id, e.what());
    co_return std::nullopt;
  }
  const auto* file = pick_file(files);
  if (!file || std::to_string(file->id) == installed_version_id) co_return std::nullopt;
  if (!newer_than_installed(*file, files, installed_version_id)) co_return std::nullopt;
  co_return AvailableVersion{std::to_string(file->id), file->file_name};
}

asio::awaitable<InstalledFile> curseforge_install(InstallRequest request) {
  // `file` points into this vector, so the vector has to stay in the frame across all the awaits
  // below.
  const auto files =
      co_await files_for(request.modification_id, request, "50", "CurseForge mod files");
  const auto* file = pick_file(files);
  if (!file) throw ProviderError("No files found for this mod");
  if (!file->download_url) {
    throw ProviderError(restricted_download(
        request.website_url ? *request.website_url
                            : curseforge_project_page(request.modification_id)));
  }
  const InstalledFile installed = installed_file(*file);
  // The hook runs before the folder is looked at, so it hears of the chosen file even when nothing
  // is downloaded.
  co_await tell_chosen(request.before_placing, installed, file->file_length);
  // This return also leaves out the dependencies: they are followed only after a fresh download of
  // the main file.
  if (already_present(file_in_content_dir(request.target_dir, file->file_name)))
    co_return installed;
  ProgressLabel label{request.modification_id, request.modification_name, "downloading"};
  co_await download_into(request.target_dir, source_file(*file), std::move(label),
                         request.cancel_token);
  const auto dependencies = required_dependencies(*file);
  if (dependencies.empty()) co_return installed;
  const DependencyPolicy policy{.source = "curseforge",
                                .event_for_skipped = true,
                                .names_item = false,
                                .log_target = "modification::curseforge::provider"};
  const auto failure =
      co_await install_dependencies(request, dependencies, dependency_lookup(request), policy);
  // The main file is in place by now, so the error carries its record along with the text of the
  // first failure.
  if (failure) throw DependencyDownloadError(*failure, installed);
  co_return installed;
}

asio::awaitable<InstalledFile> curseforge_install_version(InstallVersionRequest request) {
  const auto file = co_await fetch_curseforge_file(request.project_id, request.version_id);
  if (!file.download_url)
    throw ProviderError(restricted_download(curseforge_project_page(request.project_id)));
  const InstalledFile installed = installed_file(file);
  co_await tell_chosen(request.before_placing, installed, file.file_length);
  if (already_present(file_in_content_dir(request.target_dir, file.file_name))) co_return installed;
  // Announces the total size ahead of the transfer; it comes after the folder test, so a file
  // already there causes no such event.
  emit_mod_download_progress({.id = request.project_id,
                              .name = request.name,
                              .total = file.file_length,
                              .phase = "downloading"});
  ProgressLabel label{request.project_id, request.name, "downloading"};
  co_await download_into(request.target_dir, source_file(file), std::move(label),
                         request.cancel_token);
  co_return installed;
}

}  // namespace fernwick::content::providers::curseforge
