/*
 * Installs a listed game version in a fixed order: check the id, find it in the current version
 * list, load or fetch its version file, then download the client files that file describes. Each
 * step ends the coroutine with an error of its own, so nothing is fetched for an id that is
 * malformed or not listed. The second entry point runs the same install and drops the download
 * results.
 */
#include "game/install/vanilla_install.h"

#include <algorithm>

#include <fmt/format.h>

#include "archive/entry_guard.h"
#include "game/versions/version_file_fetch.h"
#include "game/versions/versions_repository.h"
#include "net/http/shared_client.h"
#include "util/text/utf8.h"

namespace fernwick::game::install {
namespace fs = std::filesystem;

boost::asio::awaitable<
    std::expected<std::vector<net::download::DownloadResult>, ClientDownloaderError>>
install_vanilla_version(std::string version_id, fs::path game_dir, InstallOptions options) {
  const auto id = archive::checked_entry_path(version_id);
  // The id must be a single path component, because it names both a folder and the file in it;
  // "a/b" has a parent path and is refused.
  if (!id || id->has_parent_path()) {
    co_return std::unexpected(
        ClientDownloaderError::unknown(fmt::format("invalid version id: {}", version_id)));
  }
  const auto repository = versions::current_versions_repository();
  if (!repository)
    co_return std::unexpected(ClientDownloaderError::unknown("repo not initialized"));
  const auto& listed = repository->minecraft_versions.versions;
  const auto found = std::ranges::find_if(
      listed, [&](const auto& v) { return util::text::equals_ascii_ci(v.id, version_id); });
  if (found == listed.end())
    co_return std::unexpected(ClientDownloaderError::unknown("Version not found"));

  // A copy, so that changing the id below leaves the shared list as it was.
  versions::Version entry = *found;
  entry.id = version_id;  // the file is kept under the id as the caller spells it
  auto manifest = co_await versions::load_or_fetch_version_file(net::http::http_client(),
                                                                std::move(entry), game_dir);
  if (!manifest) co_return std::unexpected(ClientDownloaderError::unknown(manifest.error().what()));
  co_return co_await download_client_files(game_dir, *manifest, std::move(options));
}

boost::asio::awaitable<std::expected<void, ClientDownloaderError>> install_vanilla_files(
    std::string version_id, fs::path game_dir, InstallOptions options) {
  auto install =
      install_vanilla_version(std::move(version_id), std::move(game_dir), std::move(options));
  auto installed = co_await std::move(install);
  // Only the error is passed on; the list of results is discarded here.
  if (!installed) co_return std::unexpected(std::move(installed.error()));
  co_return std::expected<void, ClientDownloaderError>{};
}

}  // namespace fernwick::game::install
