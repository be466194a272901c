/*
 * Turns a search request into one CurseForge query and the answer into the hits the page shows.
 * curseforge_search drives the steps: it resolves category slugs to ids, which needs the category
 * list, then builds the query pairs, sends them and converts each returned project. The query, the
 * slug lookup and the conversion derive the class id from the same project type, so they agree on
 * the class searched. A failed category load only widens the search, while a failed search request
 * reaches the caller as an exception.
 */
#include "content/providers/curseforge/curseforge_search.h"

#include "content/providers/curseforge/curseforge_categories.h"
#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/search_limits.h"
#include "core/log.h"
#include "net/http/request.h"
#include "settings/endpoints.h"
#include "util/text/unicode_case.h"

namespace fernwick::content::providers::curseforge {
namespace asio = boost::asio;

namespace {

// The ids of the requested slugs in the searched class; a slug without one is dropped.
asio::awaitable<std::vector<std::int32_t>> category_ids(const ModificationSearchRequest& request,
                                                        std::int64_t class_id) {
  std::vector<std::int32_t> ids;
  if (request.categories.empty()) co_return ids;
  const std::vector<CurseForgeCategory>* list = nullptr;
  try {
    list = co_await curseforge_category_list().get();
  } catch (const std::exception& failure) {
    log::logger("modification::curseforge::provider")
        .error("[CurseForge] Failed to load categories: {}", failure.what());
    // The search goes on without a category filter, so a failed load costs the filter and not the
    // whole result page.
    co_return ids;
  }
  for (const auto& slug : request.categories) {
    for (const auto& category : *list) {
      // The class is compared as well as the slug, so a category that carries the slug under
      // another class adds no id.
      if (category.slug == slug && category.class_id == class_id) {
        ids.push_back(category.id);
        // The first match wins, so a slug gives at most one id; a slug requested twice still gives
        // its id twice.
        break;
      }
    }
  }
  co_return ids;
}

}  // namespace

std::optional<std::string> curseforge_loader_type(const std::optional<std::string>& loader) {
  if (!loader) return std::nullopt;
  const auto lower = util::text::unicode_lower(*loader);
  if (lower == "forge") return "1";
  if (lower == "fabric") return "4";
  if (lower == "quilt") return "5";
  if (lower == "neoforge") return "6";
  return std::nullopt;
}

std::string curseforge_sort_field(const std::optional<std::string>& sort) {
  // An empty optional compares unequal to each of these names, so an unset sort needs no check of
  // its own and reaches the default.
  if (sort == "downloads") return "6";
  if (sort == "follows") return "2";
  if (sort == "updated") return "3";
  if (sort == "newest") return "11";
  return "1";
}

net::http::HeaderList search_query(const ModificationSearchRequest& request,
                                   const std::vector<std::int32_t>& category_ids) {
  net::http::HeaderList query{
      {"gameId", std::string(kGameId)},
      {"classId", std::to_string(curseforge_class_id(request.project_type))},
      {"pageSize", std::to_string(request.page_size)},
      {"index", std::to_string(request.offset)},
      {"sortField", curseforge_sort_field(request.sort)},
      {"sortOrder", "desc"}};
  if (request.search_filter && !request.search_filter->empty())
    query.emplace_back("searchFilter", *request.search_filter);
  if (request.game_version) query.emplace_back("gameVersion", *request.game_version);
  // A loader without a known type adds no pair, so the results are then not narrowed by loader
  // instead of coming back empty.
  if (auto loader = curseforge_loader_type(request.modloader))
    query.emplace_back("modLoaderType", std::move(*loader));
  if (!category_ids.empty()) {
    // The ids go out as one bracketed value, with a comma before each id but the first: 12 and 34
    // become "[12,34]". Without ids the pair is left out, never sent as "[]".
    std::string ids = "[";
    for (std::size_t i = 0; i < category_ids.size(); ++i)
      ids += (i ? "," : "") + std::to_string(category_ids[i]);
    query.emplace_back("categoryIds", ids + "]");
  }
  return query;
}

ModificationHit curseforge_mod_to_hit(const CurseForgeMod& mod, const std::string& project_type) {
  const std::int64_t class_id = curseforge_class_id(project_type);
  ModificationHit hit{.id = std::to_string(mod.id),
                      .name = mod.name,
                      .slug = mod.slug,
                      .project_type = project_type,
                      .description = mod.summary,
                      .author = mod.authors.empty() ? "" : mod.authors.front().name,
                      .downloads = mod.download_count,
                      .website_url = mod.links.website_url.value_or(""),
                      .date = mod.date_modified};
  if (mod.logo && mod.logo->thumbnail_url)
    hit.icon_url = settings::mirror_curseforge_cdn_url(*mod.logo->thumbnail_url);
  for (const auto& category : mod.categories) {
    // Only categories directly below the searched class are kept. With class id 6, a category of
    // class 6 and parent 6 is added, while one of class 6 and parent 40 is nested deeper and
    // skipped. The field receives category slugs as they come, whether or not they name a loader.
    if (category.class_id == class_id && category.parent_category_id == class_id)
      hit.loader.push_back(category.slug);
  }
  // Only the first screenshot is considered; when it has no URL, later ones are not tried.
  if (!mod.screenshots.empty() && mod.screenshots.front().url)
    hit.featured_gallery = settings::mirror_curseforge_cdn_url(*mod.screenshots.front().url);
  return hit;
}

asio::awaitable<ModificationSearchPage> curseforge_search(ModificationSearchRequest request) {
  const auto ids = co_await category_ids(request, curseforge_class_id(request.project_type));
  auto options = curseforge_request_options("/mods/search", "CurseForge search");
  options.with_query(search_query(request, ids));
  options.body_limit = kSearchAnswerLimit;
  const auto answer =
      co_await net::http::request_json<CurseForgeSearchResponse>(std::move(options));
  // Offset and page size echo the request; only the total comes from the answer. The casts keep
  // the low 32 bits, so 4294967295 would come out as -1.
  ModificationSearchPage page{
      .pagination = {
          .offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(request.offset)),
          .page_size = static_cast<std::int32_t>(static_cast<std::uint32_t>(request.page_size)),
          .total_count = answer.pagination.total_count}};
  page.mods.reserve(answer.data.size());
  for (const auto& mod : answer.data)
    page.mods.push_back(curseforge_mod_to_hit(mod, request.project_type));
  co_return page;
}

}  // namespace fernwick::content::providers::curseforge
