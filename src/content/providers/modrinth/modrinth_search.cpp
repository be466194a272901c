/*
 * Turns a search request into a Modrinth query and the answer into the launcher's search page. The
 * repository is awaited first; then the URL is built from paging, sort, text and facets, the
 * answer is read under a size limit, and each hit is converted in order. Facets come from two
 * helper lists, one of categories with the loader and one of game versions. Failures while
 * building the URL or making the request are logged and thrown on.
 */
#include "content/providers/modrinth/modrinth_search.h"

#include <fmt/format.h>

#include "content/providers/modrinth/modrinth_endpoint.h"
#include "content/providers/modrinth/modrinth_log.h"
#include "content/providers/modrinth/modrinth_repository.h"
#include "content/providers/search_limits.h"
#include "content/providers/service_address.h"
#include "core/log.h"
#include "net/http/form_encoding.h"
#include "settings/endpoints.h"
#include "util/text/unicode_case.h"
#include "util/text/utf8.h"

namespace fernwick::content::providers::modrinth {
namespace asio = boost::asio;

namespace {

// Collects what becomes one group each: wanted categories, excluded ones with "!" in front, then
// the loader. Case is left to search_facets, which lower-cases each entry.
std::vector<std::string> category_list(const ModificationSearchRequest& request) {
  std::vector<std::string> list = request.categories;
  for (const auto& excluded : request.excluded_categories) list.push_back("!" + excluded);
  if (request.modloader) {
    const auto loader = util::text::unicode_lower(*request.modloader);
    // Any other loader name adds no group, so the search is not narrowed by it.
    if (loader == "forge" || loader == "neoforge" || loader == "fabric" || loader == "quilt")
      list.push_back(loader);
  }
  return list;
}

std::vector<std::string> version_items(const std::optional<std::string>& game_version) {
  std::vector<std::string> items;
  if (!game_version) return items;
  // The view points into the request's string, which outlives this function.
  std::string_view rest = *game_version;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto piece = rest.substr(0, comma);
    // Empty pieces are skipped: "1.20.1,,1.21," yields two items, for 1.20.1 and 1.21. Spaces
    // around a piece are kept.
    if (!piece.empty()) items.push_back(json_string("versions:" + std::string(piece)));
    if (comma == std::string_view::npos) break;
    // Removing the comma too may leave an empty view after a trailing comma, which ends the loop.
    rest.remove_prefix(comma + 1);
  }
  return items;
}

// Leading Unicode white space removed; trailing white space stays.
std::string without_leading_space(const std::string& title) {
  std::size_t pos = 0;
  while (pos < title.size()) {
    // The decoder advances `next`, and `pos` follows after the code point proved to be white
    // space. The cut therefore falls between code points, and a title of nothing but white space
    // becomes empty.
    std::size_t next = pos;
    const auto c = util::text::next_code_point(title, next);
    if (!c || !util::text::is_unicode_whitespace(*c)) break;
    pos = next;
  }
  return title.substr(pos);
}

std::string search_url(const ModificationSearchRequest& request) {
  net::http::HeaderList query{{"limit", std::to_string(request.page_size)},
                              {"offset", std::to_string(request.offset)}};
  // Sort and text are left out of the query when absent, whereas the facets are sent with every
  // search.
  if (request.sort) query.emplace_back("index", *request.sort);
  if (request.search_filter) query.emplace_back("query", *request.search_filter);
  query.emplace_back("facets", search_facets(request));
  return absolute_url(modrinth_base_url() + "/search") + "?" + net::http::form_urlencode(query);
}

}  // namespace

std::string search_facets(const ModificationSearchRequest& request) {
  // Starts with the comma that follows the project-type group. Each category group ends with a
  // comma as well, so there is one to spare when no version group comes after it.
  std::string groups = ",";
  for (const auto& category : category_list(request))
    groups += "[" + json_string("categories:" + util::text::unicode_lower(category)) + "],";
  const auto versions = version_items(request.game_version);
  if (versions.empty()) {
    // Drops that spare comma; without categories it is the initial one, leaving just the
    // project-type group.
    groups.pop_back();
  } else {
    groups += "[";
    for (std::size_t i = 0; i < versions.size(); ++i) groups += (i ? "," : "") + versions[i];
    groups += "]";
  }
  // Groups are combined with AND and the items in a group with OR. Type "mod", category "Magic"
  // and versions "1.20.1,1.21" give
  // [["project_type:mod"],["categories:magic"],["versions:1.20.1","versions:1.21"]].
  return "[[" + json_string("project_type:" + request.project_type) + "]" + groups + "]";
}

ModificationHit modrinth_hit(const ModrinthMod& mod, const std::string& project_type) {
  std::optional<std::string> gallery = mod.featured_gallery;
  // Falls back to the first gallery image; with neither, the hit has no image.
  if (!gallery && !mod.gallery.empty()) gallery = mod.gallery.front();
  if (gallery) gallery = settings::mirror_modrinth_cdn_url(*gallery);
  // The hit's `categories`, `files` and `dependencies` are not set here and stay empty.
  return {.id = mod.project_id,
          .name = without_leading_space(mod.title),
          .slug = mod.slug,
          .project_type = project_type,
          .description = mod.description,
          .icon_url = settings::mirror_modrinth_cdn_url(mod.icon_url),
          .author = mod.author,
          .downloads = mod.downloads,
          .follows = mod.follows,
          .website_url = fmt::format("{}/{}/{}", kModrinthSite, project_type, mod.project_id),
          .date = mod.date_modified,
          .versions = mod.versions,
          .loader = mod.categories,
          .featured_gallery = std::move(gallery)};
}

asio::awaitable<ModificationSearchPage> modrinth_search(ModificationSearchRequest request) {
  // Awaited for its effect, the result being dropped: the catalogue is built before the first
  // search, and a failure there ends the search. It stands outside the try block, so that error is
  // not logged here.
  co_await modrinth_repository();
  ModrinthProjects answer;
  try {
    auto options = modrinth_request_options(search_url(request));
    // Must be set before the options are moved into the request.
    options.body_limit = kSearchAnswerLimit;
    answer = co_await net::http::request_json<ModrinthProjects>(std::move(options));
  } catch (const std::exception& failure) {
    modrinth_log().warn("Failed to fetch modrinth modifications: {}", failure.what());
    // Rethrows the original exception, so its type is kept for the caller.
    throw;
  }
  // Paging is taken from the answer, so the page shows what the service applied even where that
  // differs from the request.
  ModificationSearchPage page{.pagination = {.offset = answer.offset,
                                             .page_size = answer.limit,
                                             .total_count = answer.total_hits}};
  page.mods.reserve(answer.hits.size());
  for (const ModrinthMod& mod : answer.hits)
    page.mods.push_back(modrinth_hit(mod, request.project_type));
  co_return page;
}

}  // namespace fernwick::content::providers::modrinth
