/*
 * Builds the loader-list address for one game version and hands it to a shared request helper that
 * decodes the JSON answer. The Fabric list is passed on as it came, while the Quilt list is sorted
 * first.
 */
#include "game/versions/loader_meta_client.h"

#include <chrono>

#include <fmt/format.h>

#include "game/versions/version_lookups.h"
#include "net/http/request.h"
#include "util/text/percent.h"

namespace fernwick::game::versions {

namespace {

// Both strings are taken by value so that they live in the coroutine's frame; a reference could
// dangle if the caller awaited the result later.
boost::asio::awaitable<std::vector<LoaderMetaItem>> fetch_loader_list(std::string url,
                                                                      std::string context) {
  net::http::RequestOptions options = net::http::new_request_options("GET", std::move(url));
  options.context = std::move(context);
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  co_return co_await net::http::request_json<std::vector<LoaderMetaItem>>(std::move(options));
}

}  // namespace

boost::asio::awaitable<std::vector<LoaderMetaItem>> fetch_fabric_versions(
    std::string base, std::string game_version) {
  std::string url =
      fmt::format("{}/v2/versions/loader/{}", base, util::text::url_encode(game_version));
  co_return co_await fetch_loader_list(std::move(url), "Fabric versions");
}

boost::asio::awaitable<std::vector<LoaderMetaItem>> fetch_quilt_versions(std::string base,
                                                                         std::string game_version) {
  std::string url =
      fmt::format("{}/v3/versions/loader/{}", base, util::text::url_encode(game_version));
  std::vector<LoaderMetaItem> items = co_await fetch_loader_list(std::move(url), "Quilt versions");
  // The key is a view into the item's own string, so it holds only while that item stays in place.
  sort_newest_first(
      items, [](const LoaderMetaItem& item) { return std::string_view(item.loader.version); });
  co_return items;
}

}  // namespace fernwick::game::versions
