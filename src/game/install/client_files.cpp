/*
 * Installs the files of one version in a single streamed download. download_client_files() plans
 * the client jar, logging configuration and libraries up front, then feeds them to the run while
 * asset_step() works out the assets. Once the run has ended, unpack_natives() extracts the native
 * jars and judge() turns the per-file results into the final answer. Planning errors end the call
 * early, whereas failures of single files are gathered and reported together.
 */
#include "game/install/client_files.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "archive/entry_guard.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/install/asset_step.h"
#include "game/install/extract_natives.h"
#include "game/install/library_jobs.h"
#include "game/versions/rules.h"
#include "net/download/download_service.h"
#include "net/download/log_targets.h"
#include "net/http/shared_client.h"

namespace fernwick::game::install {
namespace fs = std::filesystem;
namespace download = net::download;
using download::DownloadJob;
using download::DownloadResult;

namespace {

spdlog::logger& logger() { return log::logger(net::download::kClientDownloaderLog); }

// A name from a version file used as one folder or file name.
bool is_plain_name(std::string_view name) {
  // The second test turns away names with a folder part, such as "a/b", which could otherwise lead
  // into a subfolder.
  const auto checked = archive::checked_entry_path(name);
  return checked && !checked->has_parent_path();
}

// The jar is mandatory: a version without a "client" download can't be installed, so both gaps are
// errors.
std::expected<DownloadJob, ClientDownloaderError> client_jar_job(
    const fs::path& jar, const versions::MinecraftVersionManifest& manifest) {
  if (!manifest.downloads)
    return std::unexpected(ClientDownloaderError::unknown("missing downloads"));
  const auto client = manifest.downloads->find("client");
  if (client == manifest.downloads->end())
    return std::unexpected(ClientDownloaderError::unknown("missing client download"));
  return DownloadJob{client->second.url, jar, client->second.sha1, client->second.size};
}

void queue_logging_config(std::vector<DownloadJob>& jobs, const fs::path& game_dir,
                          const versions::MinecraftVersionManifest& manifest) {
  // The logging configuration is optional: when it is absent, has no URL or carries an unusable
  // id, no job is queued and the install goes on.
  if (!manifest.logging || !manifest.logging->client) return;
  const versions::LoggingFile& file = manifest.logging->client->file;
  if (file.url.empty() || !is_plain_name(file.id)) return;
  jobs.push_back({file.url, game_dir / "assets" / "log_configs" / file.id, file.sha1, file.size});
}

boost::asio::awaitable<void> unpack_natives(const NativesTable& natives,
                                            const fs::path& natives_dir,
                                            const download::SharedReporter& reporter) {
  std::uint64_t jars = 0;
  // Jars are counted first because the phase is announced with its total: lists of 2 and 1 jars
  // give 3.
  for (const auto& [key, list] : natives) jars += list.size();
  if (reporter) reporter->start_phase(download::DownloadPhase::Unpacking, jars);
  for (const auto& [key, list] : natives) {
    // Each key has its own folder, so files of different classifiers don't mix.
    const fs::path target = natives_dir / key;
    for (const fs::path& jar : list) {
      if (reporter) reporter->set_current_item(jar.string());
      auto unpacked =
          co_await run_blocking("extract natives", [&] { return extract_natives(jar, target); });
      // A jar that can't be extracted is logged and passed over. Progress advances all the same,
      // so the count still reaches the announced total.
      if (!unpacked)
        logger().error("Failed to extract natives from {}: {}", jar.string(),
                       unpacked.error().what());
      if (reporter) reporter->advance_progress(1);
    }
  }
}

std::expected<std::vector<DownloadResult>, ClientDownloaderError> judge(
    std::vector<DownloadResult> results) {
  // An empty list would otherwise show zero failures and pass as success.
  if (results.empty()) {
    const download::DownloadFailure none{
        download::DownloadFailure::Kind::DownloadDefinition, "No Downloaded files", {}};
    return std::unexpected(
        ClientDownloaderError(ClientDownloaderError::Kind::Download, none.text()));
  }
  const auto failed = std::ranges::count_if(results, [](const auto& result) { return !result; });
  if (failed == 0) return results;
  // The error carries only the count, for example "3 file(s) failed to download or verify"; the
  // reason for each file goes to the log.
  const auto text = fmt::format("{} file(s) failed to download or verify", failed);
  logger().error("{}", text);
  for (const auto& result : results) {
    if (!result) logger().error("  - {}", result.error().text());
  }
  return std::unexpected(ClientDownloaderError::unknown(text));
}

}  // namespace

boost::asio::awaitable<std::expected<std::vector<DownloadResult>, ClientDownloaderError>>
download_client_files(const fs::path& game_dir, const versions::MinecraftVersionManifest& manifest,
                      InstallOptions options) {
  // The id names both the version folder and the jar, so it is checked before any path is built
  // from it.
  if (!is_plain_name(manifest.id)) {
    co_return std::unexpected(
        ClientDownloaderError::unknown(fmt::format("invalid version id: {}", manifest.id)));
  }
  const fs::path version_dir = game_dir / "versions" / manifest.id;
  std::error_code ec;
  fs::create_directories(version_dir, ec);
  if (ec)
    co_return std::unexpected(ClientDownloaderError(ClientDownloaderError::Kind::IO, ec.message()));

  auto jar = client_jar_job(version_dir / fmt::format("{}.jar", manifest.id), manifest);
  // Leaving here means a version without a client jar fails before anything is downloaded.
  if (!jar) co_return std::unexpected(std::move(jar.error()));
  std::vector<DownloadJob> known{std::move(*jar)};
  queue_logging_config(known, game_dir, manifest);
  LibraryPlan libraries =
      plan_library_jobs(manifest.libraries, game_dir / "libraries", versions::current_machine());
  // Only the jobs are moved out of the plan; its natives table is still needed for unpacking after
  // the run.
  known.insert(known.end(), std::make_move_iterator(libraries.jobs.begin()),
               std::make_move_iterator(libraries.jobs.end()));

  // The jar and the libraries are fetched while the asset index is read and its objects
  // planned; the objects then join the same run, the first fetched while the rest are checked.
  std::optional<ClientDownloaderError> asset_failure;
  // The producer can answer only true or false, so the reason for a failure is left in
  // asset_failure. It captures this coroutine's locals by reference, which must therefore stay in
  // place until the run below has been awaited. As it moves `known` away, it can serve one run
  // only.
  download::JobProducer produce = [&](download::JobFeed& feed) -> boost::asio::awaitable<bool> {
    co_await feed.add(std::move(known));
    auto assets = co_await asset_step(game_dir, manifest.asset_index);
    if (!assets) {
      asset_failure = std::move(assets.error());
      co_return false;
    }
    co_await feed.add_last(std::move(*assets));
    co_return true;
  };
  download::DownloadService service = download::new_download_service();
  auto results = co_await download::download_streamed(service, std::move(produce), options.reporter,
                                                      options.cancel, net::http::http_client());
  // Looked at before the results, so that the caller gets the cause found while planning the
  // assets and not the run's own account of the stop.
  if (asset_failure) co_return std::unexpected(std::move(*asset_failure));
  if (!results) {
    co_return std::unexpected(
        ClientDownloaderError(ClientDownloaderError::Kind::DownloadError, results.error().what()));
  }
  // Runs before judge(), so failed downloads elsewhere don't keep the natives from being unpacked.
  // The outcome rests on the download results alone; extraction errors don't change it.
  co_await unpack_natives(libraries.natives, version_dir / "natives", options.reporter);
  if (options.reporter) options.reporter->finish_progress();
  co_return judge(std::move(*results));
}

}  // namespace fernwick::game::install
