#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modrinth/modrinth_records.h"
#include "content/providers/provider_records.h"

namespace fernwick::content::providers::modrinth {

/// The `facets` parameter of a search: the project-type group, one group per category, per
/// excluded category ("!" before it) and per known loader, then one group of every version of
/// the comma-separated game versions. Categories are lower-cased; every text is written as a
/// JSON string, so no value can add a group or a facet of its own.
std::string search_facets(const ModificationSearchRequest& request);

/// One Modrinth hit as the page shows it, for a search of `project_type`.
ModificationHit modrinth_hit(const ModrinthMod& mod, const std::string& project_type);

/// One page of Modrinth search results. Throws the repository's error, ProviderError
/// "Invalid URL: {}" or HttpRequestError; the last two are logged as
/// "Failed to fetch modrinth modifications: {}".
boost::asio::awaitable<ModificationSearchPage> modrinth_search(ModificationSearchRequest request);

}  // namespace fernwick::content::providers::modrinth
