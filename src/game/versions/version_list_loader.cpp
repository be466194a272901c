/*
 * Decides at start whether the version lists come from the cache files or from the network, puts
 * them into the shared slot, and leaves a background task behind where more fetching is due. A
 * cached game list is published at once and followed by a single refresh. Without one the caller
 * waits for a fetch, and if that fails a retry loop takes over. The slot is held by reference, so
 * it must outlive the loader and its background tasks.
 */
#include "game/versions/version_list_loader.h"

#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "game/versions/version_list_cache.h"
#include "game/versions/version_list_log.h"

namespace fernwick::game::versions {

namespace {

namespace asio = boost::asio;

struct CachedLists {
  std::optional<MinecraftVersionList> game_list;
  VersionsRepository repository;
};

// The five caches, read one after the other; the mod-loader caches only when the game list reads.
CachedLists read_caches(const std::filesystem::path& dir) {
  CachedLists cached;
  cached.game_list = read_cached_version_list_now<MinecraftVersionList>(dir / kGameListCache);
  // An empty `game_list` is the sign of a cache miss for the caller; the repository is then left
  // blank and must not be published.
  if (!cached.game_list) return cached;
  VersionsRepository& r = cached.repository;
  r.minecraft_versions = *cached.game_list;
  r.forge_versions = read_cached_or_empty<std::vector<ForgeVersion>>(dir / kForgeListCache);
  r.fabric_versions = read_cached_or_empty<std::vector<FabricVersion>>(dir / kFabricListCache);
  r.optifine_versions =
      read_cached_or_empty<std::vector<OptifineVersion>>(dir / kOptifineListCache);
  r.neoforge_versions = read_cached_or_empty<std::vector<std::string>>(dir / kNeoforgeListCache);
  return cached;
}

}  // namespace

std::shared_ptr<VersionListLoader> VersionListLoader::create(VersionListWiring wiring,
                                                             VersionRepositorySlot& slot) {
  // `make_shared` cannot reach the private constructor, hence the plain `new`. The object has to
  // be owned by a shared_ptr, because `shared_from_this` is called on it later.
  return std::shared_ptr<VersionListLoader>(new VersionListLoader(std::move(wiring), slot));
}

VersionListLoader::VersionListLoader(VersionListWiring wiring, VersionRepositorySlot& slot)
    : wiring_(std::move(wiring)), slot_(slot) {}

asio::awaitable<std::expected<VersionsRepository, VersionsError>> VersionListLoader::initialize() {
  co_return co_await initialize_versions_repository(wiring_.sources(), wiring_.lists_dir(),
                                                    wiring_.mark_stage);
}

asio::awaitable<std::expected<void, VersionsError>> VersionListLoader::load_version_lists() {
  const auto executor = co_await asio::this_coro::executor;
  const std::filesystem::path dir = wiring_.lists_dir();
  // The lambda may hold `dir` by reference because this coroutine's frame keeps it alive until the
  // await is over.
  CachedLists cached =
      co_await run_blocking("load_version_lists", [&dir] { return read_caches(dir); });
  if (cached.game_list) {
    version_list_log().info("Serving cached version lists; refreshing in background");
    // Published before the refresh is spawned, so the older cached lists cannot overwrite fetched
    // ones.
    slot_.publish(std::move(cached.repository));
    spawn_logged(executor, "version list refresh", refresh_version_lists(shared_from_this()));
    co_return std::expected<void, VersionsError>{};
  }
  auto fetched = co_await initialize();
  if (!fetched) {
    // The caller still gets the error of this first attempt, while the retry goes on independently
    // of it.
    spawn_logged(executor, "version list retry", retry_until_published(shared_from_this()));
    co_return std::unexpected(std::move(fetched.error()));
  }
  slot_.publish(std::move(*fetched));
  co_return std::expected<void, VersionsError>{};
}

asio::awaitable<void> VersionListLoader::refresh_version_lists(
    std::shared_ptr<VersionListLoader> self) {
  auto fetched = co_await self->initialize();
  if (!fetched) {
    version_list_log().warn("Background version refresh failed: {}", fetched.error().what());
    // The cached lists published at start stay in use; this path makes no second attempt.
    co_return;
  }
  self->publish_and_announce(std::move(*fetched));
}

// A start that published nothing must not leave the launcher without version lists for the
// whole run: the fetch is tried again, with growing pauses, until it succeeds.
asio::awaitable<void> VersionListLoader::retry_until_published(
    std::shared_ptr<VersionListLoader> self) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (size_t attempt = 0;; ++attempt) {
    const auto& delays = self->wiring_.retry_delays;
    // With the default delays, attempt 0 waits 5 s, attempt 6 waits 300 s, and attempt 7 is
    // clamped to index 6, so it waits 300 s again. The empty check comes first because `size() -
    // 1` would wrap around on an empty list.
    timer.expires_after(delays.empty() ? std::chrono::milliseconds(0)
                                       : delays[std::min(attempt, delays.size() - 1)]);
    co_await timer.async_wait(asio::use_awaitable);
    auto fetched = co_await self->initialize();
    if (fetched) {
      self->publish_and_announce(std::move(*fetched));
      co_return;
    }
    version_list_log().warn("Background version refresh failed: {}", fetched.error().what());
  }
}

// The slot is filled before the announcement, so a listener that reads it on hearing the news
// finds the new lists.
void VersionListLoader::publish_and_announce(VersionsRepository repository) {
  slot_.publish(std::move(repository));
  if (wiring_.announce_updated) wiring_.announce_updated();
}

}  // namespace fernwick::game::versions
