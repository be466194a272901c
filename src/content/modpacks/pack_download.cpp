#include "content/modpacks/pack_download.h"

#include <optional>

#include <fmt/format.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "content/modpacks/modpack_error.h"
#include "content/providers/content_folders.h"
#include "core/runtime.h"
#include "net/download/bounded_parallel.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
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

}  // namespace

asio::awaitable<void> download_modpack_files(PackDownload download,
                                             providers::DownloadContext context) {
  // Awaited apart from their making: g++ 12 destroys temporaries of an awaited expression twice.
  auto checking = run_blocking("download_modpack_files", [&] {
    check_override_paths(download.archive, download.override_folders, download.limits);
  });
  co_await std::move(checking);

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

  // A failed file stops its siblings: each download leaves nothing behind when stopped.
  cancellation::CancelSender stop;
  std::optional<std::string> failure;
  auto each = [&](std::size_t i) -> asio::awaitable<void> {
    const auto& file = download.files[i];
    if (failure || stop.token().is_cancelled()) co_return;
    try {
      if (!file.url) throw ModpackError("no download URL");
      const auto destination = download.game_dir / file.relative;
      auto fetching = providers::download_to_store(
          {.url = *file.url,
           .destination = destination,
           .expected_size = file.size,
           .domain = providers::content_domain_of_folder(destination.parent_path()),
           .cancel = stop.token(),
           .digest = file.digest},
          context);
      co_await std::move(fetching);
      ++done;
      progress(file.name);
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

  auto extracting = run_blocking("download_modpack_files", [&] {
    extract_pack_overrides(download.archive, download.override_folders, download.game_dir,
                           download.limits, context);
  });
  co_await std::move(extracting);
}

}  // namespace fernwick::content::modpacks
