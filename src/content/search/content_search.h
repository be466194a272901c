#pragma once

#include <functional>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"
#include "content/search/search_page_cache.h"

namespace fernwick::content::search {

/// Whether the user's region is restricted; a failed lookup counts as not restricted.
using RegionCheck = std::function<boost::asio::awaitable<bool>()>;

/// The region by the IP country of the process-wide lookup.
boost::asio::awaitable<bool> is_restricted_region();

/// One search of the page: in a restricted region a query that touches a filtered topic gets
/// an empty page without asking anything; otherwise the page comes from the cache or from the
/// source (and is cached as delivered), and in a restricted region loses its filtered hits,
/// its total lowered by as many (never below zero). A source's failure passes through and is
/// not cached.
boost::asio::awaitable<providers::ModificationSearchPage> search_content(
    const providers::ModificationProvider& provider, providers::ModificationSearchRequest request,
    const RegionCheck& restricted, SearchPageCache& cache);

}  // namespace fernwick::content::search
