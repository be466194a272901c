/*
 * Takes a runtime component from its name to an installed folder tree: a build is chosen, its
 * manifest becomes a plan, and the plan's files are downloaded, unpacked, linked and finally
 * marked as complete. Disk work before and after the downloads goes through run_blocking, while
 * requests are awaited directly. Job building and finishing share packed_path, so an archive
 * fetched by one is found by the other. The steps run strictly in order, and the first failure
 * ends the run before the marker is written.
 */
#include "game/java/runtime_install.h"

#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "game/java/lzma_file.h"
#include "game/java/runtime_fetch.h"
#include "game/java/runtime_files.h"
#include "game/java/runtime_layout.h"
#include "game/java/runtime_selection.h"
#include "net/download/download_failures.h"
#include "net/download/download_service.h"
#include "net/download/file_check.h"
#include "net/download/log_targets.h"
#include "net/http/download.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;
using net::download::DownloadJob;

namespace {

// The suffix is added to the whole name instead of replacing an extension: lib/a.jar becomes
// lib/a.jar.lzma, so a.jar and a.txt keep separate archives.
fs::path packed_path(const fs::path& target) {
  fs::path packed = target;
  packed += ".lzma";
  return packed;
}

/// Unpacks the files fetched packed, then sets modes and links. Blocking.
std::expected<void, std::string> finish_install(const fs::path& root, const RuntimePlan& plan) {
  for (const auto& file : plan.files) {
    const fs::path target = root / file.path;
    const fs::path packed = packed_path(target);
    std::error_code error;
    // An absent archive is no error: runtime_download_jobs fetches none when the unpacked file was
    // already in place.
    if (!file.lzma || !fs::exists(packed, error)) continue;
    // The raw form's digest and size are passed, because the download job described only the
    // archive's bytes.
    if (auto unpacked = unpack_lzma_file(packed, target, file.raw.sha1, file.raw.size); !unpacked) {
      return unpacked;
    }
    // Runs only after a successful unpack. A failed removal is ignored, so a leftover archive does
    // not fail the install.
    fs::remove(packed, error);
  }
  return finish_runtime_files(root, plan);
}

}  // namespace

std::vector<DownloadJob> runtime_download_jobs(const fs::path& root, const RuntimePlan& plan) {
  std::vector<DownloadJob> jobs;
  for (const auto& file : plan.files) {
    const fs::path target = root / file.path;
    // The manifest publishes every size, 0 for an empty file included.
    DownloadJob raw{file.raw.url, target, file.raw.sha1, file.raw.size,
                    net::http::published_size_limit(file.raw.size)};
    // The raw job also describes the finished file, so it serves to test what is on disk. Every
    // planned file yields exactly one job, even one already in place.
    if (!file.lzma || net::download::file_in_place(raw)) {
      jobs.push_back(std::move(raw));
    } else {
      jobs.push_back({file.lzma->url, packed_path(target), file.lzma->sha1, file.lzma->size,
                      net::http::published_size_limit(file.lzma->size)});
    }
  }
  return jobs;
}

boost::asio::awaitable<std::expected<void, JavaRuntimeError>> install_java_runtime(
    std::string component, std::string version_hint, fs::path game_dir,
    net::download::SharedReporter reporter, std::optional<cancellation::CancelToken> cancel) {
  auto& logger = log::logger(net::download::kClientDownloaderLog);
  // Checked before the name becomes part of a path; "../x" would otherwise lead out of the runtime
  // folder.
  if (!is_runtime_component_name(component)) {
    co_return std::unexpected(
        JavaRuntimeError::unknown(fmt::format("invalid Java runtime component: {}", component)));
  }
  // The marker alone decides, before any request is made; version_hint is not consulted for a
  // component already installed.
  if (runtime_installed(game_dir, component)) {
    logger.info("Java runtime already installed: {}", runtime_folder(game_dir, component).string());
    co_return std::expected<void, JavaRuntimeError>{};
  }
  auto index_request = fetch_java_runtime_index(component);
  auto builds = co_await std::move(index_request);
  if (!builds) co_return std::unexpected(std::move(builds.error()));
  auto build = choose_runtime_build(*builds, version_hint);
  if (!build) co_return std::unexpected(std::move(build.error()));
  auto manifest_request = fetch_java_runtime_manifest(*build);
  auto manifest = co_await std::move(manifest_request);
  if (!manifest) co_return std::unexpected(std::move(manifest.error()));

  const RuntimePlan plan = plan_runtime(*manifest);
  // Refused entries are only logged, and the install goes on without them.
  for (const auto& refused : plan.refused) {
    logger.warn("Java runtime {}: entry {} refused (path leaves the runtime)", component, refused);
  }
  const fs::path root = runtime_root(game_dir, component);
  // The lambda borrows root and plan, which live in this coroutine until the await below has
  // finished. Folders come first because that step removes old links, so the jobs' look at
  // existing files does not pass through one.
  auto prepare = run_blocking("Java runtime folders", [&] {
    auto created = create_runtime_directories(root, plan);
    return created ? std::expected<std::vector<DownloadJob>, std::string>(
                         runtime_download_jobs(root, plan))
                   : std::unexpected(created.error());
  });
  auto jobs = co_await std::move(prepare);
  if (!jobs) co_return std::unexpected(JavaRuntimeError::io(jobs.error()));

  auto service = net::download::new_download_service();
  service.jobs = std::move(*jobs);
  auto run = net::download::download_all(service, reporter, std::move(cancel));
  auto results = co_await std::move(run);
  if (!results) co_return std::unexpected(JavaRuntimeError::unknown(results.error().what()));
  // A run that returns results can still contain failed files, so they are examined before
  // anything is unpacked.
  if (auto failed = net::download::failed_downloads_text(*results, "Java runtime " + component,
                                                         net::download::kClientDownloaderLog)) {
    co_return std::unexpected(JavaRuntimeError::unknown(*failed));
  }

  auto finish = run_blocking("Java runtime files", [&] {
    auto finished = finish_install(root, plan);
    // Returning here keeps the marker unwritten, so the next call does not take the early exit
    // above.
    if (!finished) return finished;
    return write_runtime_marker(game_dir, component, build->manifest.sha1);
  });
  if (auto finished = co_await std::move(finish); !finished) {
    co_return std::unexpected(JavaRuntimeError::io(finished.error()));
  }
  logger.info("Java runtime {} {} installed", component, build->version.name);
  co_return std::expected<void, JavaRuntimeError>{};
}

}  // namespace fernwick::game::java
