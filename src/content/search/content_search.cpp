/*
 * Runs a provider's search behind a region check and a page cache. The region is asked first, as
 * it decides both whether the query goes out and whether the page is trimmed at the end. Pages are
 * cached before trimming, so one entry serves either answer of the check.
 */
#include "content/search/content_search.h"

#include <algorithm>
#include <limits>

#include "content/search/regional_filter.h"
#include "net/ip_info/ip_info.h"

namespace fernwick::content::search {
namespace asio = boost::asio;
using providers::ModificationSearchPage;

namespace {

constexpr std::uint64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Caps at 2147483647; a bare cast could turn a large offset negative.
std::int32_t clamped(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min(value, kInt32Max));
}

// The hits a restricted region must not see go, and the total counts them out.
void filter_page(ModificationSearchPage& page) {
  const auto removed = static_cast<std::int64_t>(drop_restricted_hits(page.mods));
  const std::int64_t total = page.pagination.total_count;
  // A total of 2 with 3 hits dropped becomes 0, not -1.
  page.pagination.total_count =
      static_cast<std::int32_t>(std::max<std::int64_t>(total - removed, 0));
}

}  // namespace

asio::awaitable<bool> is_restricted_region() {
  const auto info = co_await net::ip_info::fetch_ip_info();
  // Testing info first guards the dereference.
  co_return info&& is_restricted_country(info->country);
}

asio::awaitable<ModificationSearchPage> search_content(
    const providers::ModificationProvider& provider, providers::ModificationSearchRequest request,
    const RegionCheck& restricted_region, SearchPageCache& cache) {
  const bool restricted = co_await restricted_region();
  if (restricted && request.search_filter && matches_restricted_keywords(*request.search_filter)) {
    ModificationSearchPage empty{.pagination = {.offset = clamped(request.offset),
                                                .page_size = clamped(request.page_size),
                                                .total_count = 0}};
    co_return empty;
  }
  // Built before the search below, which moves the request away.
  const auto key = search_cache_key(provider.name(), request);
  auto page = cache.find(key);
  if (!page) {
    page = co_await provider.search(std::move(request));
    cache.store(key, *page);
  }
  if (restricted) filter_page(*page);
  co_return std::move(*page);
}

}  // namespace fernwick::content::search
