#include "content/modpacks/pack_download.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/modpack_log.h"
#include "content/modpacks/pack_paths.h"
#include "content/providers/content_folders.h"
#include "content/providers/curseforge/curseforge_endpoint.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/content/archive_opener.h"
#include "installations/content/content_origin.h"
#include "net/download/bounded_parallel.h"
#include "store/deferred_flush.h"
#include "store/store_error.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

// Passes a cancel of the operation on to the downloads; never ends by itself, so that it only
// stops when the downloads are all done.
asio::awaitable<void> forward_cancel(cancellation::CancelToken operation,
                                     const cancellation::CancelSender& downloads) {
  bool cancelled = operation.is_cancelled();
  if (!cancelled) {
    auto change = operation.changed();
    cancelled = co_await std::move(change);
  }
  if (cancelled) downloads.trip();
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer forever(executor, asio::steady_timer::time_point::max());
  auto waiting = forever.async_wait(asio::use_awaitable);
  co_await std::move(waiting);
}

SkippedPackFile skipped_file(const ResolvedPackFile& file) {
  SkippedPackFile skipped{.name = file.name, .path = file.path};
  if (file.source == "curseforge" && file.project_id) {
    skipped.restricted = providers::curseforge::restricted_download(
        providers::curseforge::curseforge_project_page(*file.project_id));
  }
  return skipped;
}

// A pack mod the player disabled stays disabled: when only its ".disabled" file is in the
// mods folder, that file is the one held to the published bytes (and fetched again in its place
// when they differ), never a second, enabled copy beside it.
fs::path pack_file_place(const fs::path& destination, const ResolvedPackFile& file) {
  if (!is_pack_mod_jar(file.path)) return destination;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destination, ec))) return destination;
  fs::path disabled = destination;
  disabled += ".disabled";
  return fs::is_regular_file(disabled, ec) ? disabled : destination;
}

// Where each pack mod came from, into its folder's content cache: one read and one write of
// each cache, made durable with the pack's files by `flush`. A file the cache cannot take is
// only a file without origin, and a cache that could not be written fails nothing.
void record_mod_origins(
    const std::map<fs::path, std::vector<installations::content::OriginItem>>& origins,
    store::DeferredFlush& flush) {
  for (const auto& [folder, items] : origins) {
    try {
      installations::content::record_origins(folder, installations::content::kMods, items,
                                             &installations::content::open_archive_entries,
                                             platform::Durability::kFlushedByCaller);
      const fs::path cache = folder / installations::content::kMods.cache_file;
      std::error_code ec;
      if (fs::is_regular_file(cache, ec)) {
        flush.add_file(cache);
        flush.add_folder(folder);
      }
    } catch (const std::exception& e) {
      modpack_log().warn("Failed to record the origins of the pack files in {}: {}",
                         folder.string(), e.what());
    }
  }
}

}  // namespace

asio::awaitable<std::vector<SkippedPackFile>> download_modpack_files(
    PackDownload download, providers::DownloadContext context) {
  // Awaited apart from their making: g++ 12 destroys temporaries of an awaited expression twice.
  auto checking = run_blocking("download_modpack_files", [&] {
    check_override_paths(download.archive, download.override_folders, download.limits);
  });
  co_await std::move(checking);
  // The files go in without a flush each; they reach the disk together before this answers,
  // so that what the caller records next (a lock file, an installation) names durable files.
  const auto deferred = std::make_shared<store::DeferredFlush>();
  context.deferred_flush = deferred;

  const std::uint64_t total = download.files.size();
  std::uint64_t done = 0;
  const auto progress = [&](std::optional<std::string> item) {
    if (!context.emit) return;
    context.emit({.id = download.progress_id,
                  .name = download.name,
                  .current = done,
                  .total = total,
                  .phase = "installing_mods",
                  .current_item = std::move(item),
                  .installation_id = download.installation_id});
  };
  progress(std::nullopt);

  // The file tasks share one strand: plain state is enough. A failed file stops its siblings:
  // each download leaves nothing behind when stopped.
  cancellation::CancelSender stop;
  std::optional<std::string> failure;
  std::vector<SkippedPackFile> skipped;
  std::map<fs::path, std::vector<installations::content::OriginItem>> origins;
  auto each = [&](std::size_t i) -> asio::awaitable<void> {
    const auto& file = download.files[i];
    if (failure || stop.token().is_cancelled()) co_return;
    progress(file.name);
    try {
      if (!file.url) {
        skipped.push_back(skipped_file(file));
      } else {
        auto looking = run_blocking("download_modpack_files", [&] {
          auto place = pack_file_place(download.game_dir / file.relative, file);
          const bool held = providers::holds_published_bytes(place, file.size, file.digest);
          return std::pair(std::move(place), held);
        });
        const auto [destination, held] = co_await std::move(looking);
        if (!held) {
          auto fetching = providers::download_to_store(
              {.url = *file.url,
               .destination = destination,
               .expected_size = file.size,
               .domain = providers::content_domain_of_folder(destination.parent_path()),
               .cancel = stop.token(),
               .digest = file.digest},
              context);
          co_await std::move(fetching);
        }
        if (is_pack_mod_jar(file.path)) {
          // A fetched jar's metadata is read here, beside the other downloads, not all at the
          // end; a jar kept in place is most likely in the cache already.
          const fs::path folder = destination.parent_path();
          std::string file_name = destination.filename().string();
          std::optional<installations::content::CachedContent> facts;
          if (!held) {
            auto reading = run_blocking("download_modpack_files", [&] {
              return installations::content::read_content_facts(
                  folder, installations::content::kMods, file_name,
                  &installations::content::open_archive_entries);
            });
            facts = co_await std::move(reading);
          }
          origins[folder].push_back({.file_name = std::move(file_name),
                                     .origin = {.project_id = file.project_id.value_or(""),
                                                .source = file.source,
                                                .version_id = file.version_id},
                                     .facts = std::move(facts)});
        }
      }
      ++done;
      progress(std::nullopt);
    } catch (const Error& e) {
      if (!failure) {
        failure = download.cancel.is_cancelled()
                      ? std::string("cancelled")
                      : fmt::format("Failed to download modpack file {}: {}", file.path, e.what());
      }
      stop.trip();
    }
  };
  auto all = forward_cancel(download.cancel, stop) ||
             net::download::for_each_bounded(download.files.size(), download.concurrency, each);
  co_await std::move(all);
  if (failure) throw ModpackError(*failure);
  if (download.cancel.is_cancelled()) throw ModpackError("cancelled");

  auto finishing = run_blocking("download_modpack_files", [&] {
    record_mod_origins(origins, *deferred);
    extract_pack_overrides(download.archive, download.override_folders, download.game_dir,
                           download.limits, context);
    try {
      deferred->run();
    } catch (const store::StoreError& e) {
      throw ModpackError(fmt::format("Failed to save the modpack's files: {}", e.what()));
    }
  });
  co_await std::move(finishing);
  co_return skipped;
}

}  // namespace fernwick::content::modpacks
