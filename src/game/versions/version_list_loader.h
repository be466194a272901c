#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/versions/version_list_refresh.h"

namespace fernwick::game::versions {

/// What the loader needs from the rest of the launcher; the wiring fills it from the settings and
/// the event road, tests with their fakes.
struct VersionListWiring {
  /// The cache folder: the default game folder's "versions" (read at each use).
  std::function<std::filesystem::path()> lists_dir;
  /// The six sources (read at each refresh).
  std::function<VersionSources()> sources;
  StageMarker mark_stage;
  /// Tells the page that new lists were published (`versions:updated`).
  std::function<void()> announce_updated;
  /// Pauses between further attempts after a start that published nothing; the last repeats.
  std::vector<std::chrono::milliseconds> retry_delays = {
      std::chrono::seconds(5),  std::chrono::seconds(10), std::chrono::seconds(20),
      std::chrono::seconds(40), std::chrono::seconds(80), std::chrono::seconds(160),
      std::chrono::seconds(300)};
};

/// Serves the version lists at start and keeps them fresh: from the caches at once when the game
/// version list is cached (then refreshed once in the background), otherwise after one fetch.
/// When a start publishes nothing (no cache, no network), fetching is retried in the background
/// with growing pauses until it succeeds. Every publication after the start is announced.
class VersionListLoader : public std::enable_shared_from_this<VersionListLoader> {
 public:
  static std::shared_ptr<VersionListLoader> create(VersionListWiring wiring,
                                                   VersionRepositorySlot& slot);

  /// The start-up step: publishes from the caches or the fetch, and starts the background work
  /// on the caller's executor. An error means nothing was published yet.
  boost::asio::awaitable<std::expected<void, VersionsError>> load_version_lists();

 private:
  VersionListLoader(VersionListWiring wiring, VersionRepositorySlot& slot);
  boost::asio::awaitable<std::expected<VersionsRepository, VersionsError>> initialize();
  // The background tasks own the loader, so it lives as long as they run.
  static boost::asio::awaitable<void> refresh_version_lists(
      std::shared_ptr<VersionListLoader> self);
  static boost::asio::awaitable<void> retry_until_published(
      std::shared_ptr<VersionListLoader> self);
  void publish_and_announce(VersionsRepository repository);

  VersionListWiring wiring_;
  VersionRepositorySlot& slot_;
};

}  // namespace fernwick::game::versions
