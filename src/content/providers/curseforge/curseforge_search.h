#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "content/providers/curseforge/curseforge_records.h"
#include "content/providers/provider_records.h"
#include "net/http/transfer.h"

namespace fernwick::content::providers::curseforge {

/// The `modLoaderType` of a loader (lower-cased first): forge "1", fabric "4", quilt "5",
/// neoforge "6"; none for any other loader and for none.
std::optional<std::string> curseforge_loader_type(const std::optional<std::string>& loader);

/// The `sortField` of a sort name (exact): downloads "6", follows "2", updated "3", newest "11";
/// relevance, none and anything else "1".
std::string curseforge_sort_field(const std::optional<std::string>& sort);

/// The query pairs of a search, in the order they are sent; `category_ids` are the ids the
/// requested slugs resolved to.
net::http::HeaderList search_query(const ModificationSearchRequest& request,
                                   const std::vector<std::int32_t>& category_ids);

/// One CurseForge project as the page shows it, for a search of `project_type`.
ModificationHit curseforge_mod_to_hit(const CurseForgeMod& mod, const std::string& project_type);

/// One page of CurseForge search results. Throws HttpRequestError ("CurseForge search").
boost::asio::awaitable<ModificationSearchPage> curseforge_search(ModificationSearchRequest request);

}  // namespace fernwick::content::providers::curseforge
