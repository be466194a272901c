/*
 * Asks the sources of installed files for newer versions, a bounded number at a time, and gathers
 * the answers. Entries that lack a project, source or version are dropped first; for each of the
 * rest a coroutine asks the provider, adds a find to a shared list and reports progress. A check
 * that fails is logged and still counted, so the count can reach the total.
 */
#include "content/modpacks/update_checks.h"

#include "core/log.h"
#include "net/download/bounded_parallel.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;

namespace {

constexpr std::size_t kChecksInFlight = 8;

struct Item {
  std::string mod_id;
  std::string project_id;
  std::string source;
  std::string version_id;
};

}  // namespace

asio::awaitable<std::vector<ContentUpdate>> check_content_updates(
    std::vector<installations::content::ContentEntry> entries, UpdateCheck check) {
  std::vector<Item> items;
  for (auto& entry : entries) {
    if (!entry.project_id || !entry.source || !entry.version_id) continue;
    items.push_back({entry.id, *entry.project_id, *entry.source, *entry.version_id});
  }
  const std::uint64_t total = items.size();
  std::uint64_t finished = 0;
  const auto report = [&] {
    if (!check.emit) return;
    // With nothing to ask, finished and total are both 0 and the first report already says done;
    // with 3 items that comes at 3 of 3.
    check.emit({.id = check.progress_id,
                .name = check.installation_id,
                .current = finished,
                .total = total,
                .phase = finished < total ? "checking_updates" : "done"});
  };
  report();
  std::vector<ContentUpdate> updates;
  auto each = [&](std::size_t i) -> asio::awaitable<void> {
    const auto& item = items[i];
    try {
      // The lookup throws for an unknown source; inside the try this fails one check and not the
      // whole call.
      const auto& provider = check.provider(item.source);
      auto asking =
          provider.versions(item.project_id, item.version_id, check.loader, check.game_version);
      if (auto found = co_await std::move(asking)) {
        updates.push_back(
            {item.mod_id, item.project_id, item.source, found->version, found->version_id});
      }
    } catch (const std::exception& e) {
      log::logger("modification::commands::updates")
          .warn("Update check of {} ({} {}) failed: {}", item.mod_id, item.source, item.project_id,
                e.what());
    }
    ++finished;
    report();
  };
  auto all = net::download::for_each_bounded(items.size(), kChecksInFlight, each);
  co_await std::move(all);
  co_return updates;
}

}  // namespace fernwick::content::modpacks
