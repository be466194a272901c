/*
 * Fetches the game list and the mod-loader lists over HTTP, fills gaps from the cache files, and
 * returns everything as one repository. The requests run concurrently and hand over their outcomes
 * as values in `FetchedSources`. A blocking step then takes those outcomes one list at a time: it
 * parses or combines them where needed, writes what arrived to the cache and reads the cache for
 * what did not. The game list comes first, since its absence ends the whole build.
 */
#include "game/versions/version_list_refresh.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "game/versions/forge_list.h"
#include "game/versions/neoforge_metadata.h"
#include "game/versions/version_list_cache.h"
#include "game/versions/version_list_log.h"
#include "net/http/request.h"

namespace fernwick::game::versions {

namespace {

namespace asio = boost::asio;
using net::http::HttpRequestError;
template <class T>
using Fetched = std::expected<T, HttpRequestError>;

// Turns a request failure into a returned value. An exception leaving one operand of the awaitable
// `&&` would cancel the requests still running beside it, so one dead service would cost all the
// lists. Exceptions of other types still pass through. The URL is taken by value because the
// coroutine body does not start until it is awaited.
template <class T>
asio::awaitable<Fetched<T>> fetch_version_json(std::string url) {
  net::http::RequestOptions options = net::http::new_request_options("GET", std::move(url));
  options.context = "Version manifest";
  try {
    co_return co_await net::http::request_json<T>(std::move(options));
  } catch (const HttpRequestError& failure) {
    co_return std::unexpected(failure);
  }
}

// Brings back the raw text, with failures returned as in `fetch_version_json`; parsing waits for
// `neoforge_list`, which runs in the blocking step.
asio::awaitable<Fetched<std::string>> fetch_neoforge_metadata(std::string url) {
  net::http::RequestOptions options = net::http::new_request_options("GET", std::move(url));
  options.context = "NeoForge versions";
  try {
    co_return co_await net::http::request_text(std::move(options));
  } catch (const HttpRequestError& failure) {
    co_return std::unexpected(failure);
  }
}

// `fetch_all` fills this aggregate by position, so the member order must match the order in which
// the requests are joined there.
struct FetchedSources {
  Fetched<MinecraftVersionList> game_list;
  Fetched<ForgeMavenIndex> forge_index;
  Fetched<ForgeLatestVersionsInfo> forge_promotions;
  Fetched<std::vector<FabricVersion>> fabric;
  Fetched<std::vector<OptifineVersion>> optifine;
  Fetched<std::string> neoforge;
};

// The six requests are driven together in this one task; each ends with its value or its error.
asio::awaitable<FetchedSources> fetch_all(const VersionSources& sources) {
  using namespace asio::experimental::awaitable_operators;
  auto game_list = fetch_version_json<MinecraftVersionList>(sources.game_list);
  auto forge_index = fetch_version_json<ForgeMavenIndex>(sources.forge_index);
  auto forge_promotions = fetch_version_json<ForgeLatestVersionsInfo>(sources.forge_promotions);
  auto fabric = fetch_version_json<std::vector<FabricVersion>>(sources.fabric_games);
  auto optifine = fetch_version_json<std::vector<OptifineVersion>>(sources.optifine);
  auto neoforge = fetch_neoforge_metadata(sources.neoforge_metadata);
  // Awaitables are lazy: nothing has been sent yet at this point. `&&` joins them into one
  // awaitable whose result is a flat tuple in operand order, which the structured binding below
  // takes apart.
  auto all = std::move(game_list) && std::move(forge_index) && std::move(forge_promotions) &&
             std::move(fabric) && std::move(optifine) && std::move(neoforge);
  auto [a, b, c, d, e, f] = co_await std::move(all);
  co_return FetchedSources{std::move(a), std::move(b), std::move(c),
                           std::move(d), std::move(e), std::move(f)};
}

// A fetched list is cached (a failed write is only a warning); a failed one comes from its cache.
template <class List>
List cached_or_fetched(const std::filesystem::path& path, std::optional<List> fetched) {
  if (fetched) {
    // The write needs the list intact, so it comes before the move in the return.
    if (auto written = write_version_list_cache_now(path, *fetched); !written) {
      version_list_log().warn("Failed to cache {}: {}", path.string(), written.error());
    }
    return std::move(*fetched);
  }
  return read_cached_or_empty<List>(path);
}

// Drops the error, so callers log it beforehand. The value is moved out, which means a source can
// be taken once.
template <class T>
std::optional<T> value_of(Fetched<T>& fetched) {
  if (!fetched) return std::nullopt;
  return std::move(*fetched);
}

// Needs both the index and the promotions. If the index arrived but the promotions failed, the
// result is nullopt, and the whole Forge list then comes from its cache instead of being built
// from half the data.
std::optional<std::vector<ForgeVersion>> forge_list(FetchedSources& fetched) {
  if (!fetched.forge_index || !fetched.forge_promotions) {
    version_list_log().warn("Error: Failed to get forge versions");
    return std::nullopt;
  }
  return build_forge_versions(*fetched.forge_index, *fetched.forge_promotions);
}

std::optional<std::vector<std::string>> neoforge_list(FetchedSources& fetched) {
  if (!fetched.neoforge) {
    version_list_log().warn("Error loading NeoForge metadata: {}",
                            fetched.neoforge.error().diagnostic());
    return std::nullopt;
  }
  auto versions = parse_neoforge_maven_versions(*fetched.neoforge);
  // Text that arrived but cannot be parsed counts as a failed source, so it does not replace the
  // cached list.
  if (!versions) {
    version_list_log().warn("Error loading NeoForge metadata: {}", versions.error());
    return std::nullopt;
  }
  return std::move(*versions);
}

// Runs as blocking work, since it reads and writes files. It takes the fetched lists by value and
// moves them into the repository as it goes.
std::expected<VersionsRepository, VersionsError> build_repository(
    FetchedSources fetched, const std::filesystem::path& dir) {
  VersionsRepository repository;
  if (fetched.game_list) {
    repository.minecraft_versions =
        cached_or_fetched(dir / kGameListCache, std::optional(std::move(*fetched.game_list)));
  } else {
    version_list_log().warn("Error loading manifest: {}", fetched.game_list.error().what());
    auto cached = read_cached_version_list_now<MinecraftVersionList>(dir / kGameListCache);
    // Leaves before the mod-loader lists are handled, so even those that were fetched are neither
    // cached nor returned.
    if (!cached)
      return std::unexpected(
          VersionsError("Minecraft version manifest is unavailable and not cached"));
    repository.minecraft_versions = std::move(*cached);
  }
  version_list_log().info("Loaded {} versions minecraft!",
                          repository.minecraft_versions.versions.size());
  version_list_log().info("Loaded forge all versions!");
  repository.forge_versions = cached_or_fetched(dir / kForgeListCache, forge_list(fetched));
  // The count is that of the list in use, which may have come from the cache after the warning
  // above it.
  version_list_log().info("Loaded {} versions forge!", repository.forge_versions.size());
  if (!fetched.fabric)
    version_list_log().warn("Error loading Fabric versions: {}", fetched.fabric.error().what());
  repository.fabric_versions = cached_or_fetched(dir / kFabricListCache, value_of(fetched.fabric));
  if (!fetched.optifine) version_list_log().warn("Error: {}", fetched.optifine.error().what());
  repository.optifine_versions =
      cached_or_fetched(dir / kOptifineListCache, value_of(fetched.optifine));
  version_list_log().info("Loaded {} versions optifine!", repository.optifine_versions.size());
  repository.neoforge_versions =
      cached_or_fetched(dir / kNeoforgeListCache, neoforge_list(fetched));
  version_list_log().info("Loaded {} versions neoforge!", repository.neoforge_versions.size());
  return repository;
}

}  // namespace

// The parameters are values, so they live in the coroutine frame across the awaits and the
// references handed to `fetch_all` and the blocking lambda stay valid.
asio::awaitable<std::expected<VersionsRepository, VersionsError>> initialize_versions_repository(
    VersionSources sources, std::filesystem::path lists_dir, StageMarker mark_stage) {
  version_list_log().info("Start initialize VersionsRepository!");
  FetchedSources fetched = co_await fetch_all(sources);
  // Marks the end of the requests, whether or not they succeeded. The marker may be empty, and
  // calling an empty `std::function` would throw, hence the test.
  if (mark_stage) mark_stage(startup_timing::StartupStage::kVersionsRepoFetched);
  auto repository = co_await run_blocking("initialize_versions_repository", [&] {
    return build_repository(std::move(fetched), lists_dir);
  });
  // A failed build returns here, so the persisted stage is not marked for it.
  if (!repository) co_return repository;
  version_list_log().info("VersionsRepository initialized!");
  if (mark_stage) mark_stage(startup_timing::StartupStage::kVersionsRepoPersisted);
  co_return repository;
}

}  // namespace fernwick::game::versions
