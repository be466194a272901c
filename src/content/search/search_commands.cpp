/*
 * Connects three named commands to the search, download and category code of the content sources.
 * A command's arguments arrive in a plain struct, and a serde::Record specialisation pairs its
 * members with their JSON keys. The handlers are coroutines that pick a provider by the source
 * text, pass the other arguments on to it or to the shared search and download functions, and
 * await the result. search_commands() lists the handlers under their command names. They keep no
 * state of their own; the search alone is handed the process-wide page cache.
 */
#include "content/search/search_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "command/frame.h"
#include "content/search/content_download.h"
#include "content/search/content_search.h"
#include "content/search/provider_for_source.h"

namespace fernwick::content::search {

// The optional members tell an absent text from an empty one, and the difference survives into the
// request, where search_cache_key gives the two different keys.
struct SearchArgs {
  std::string source;
  std::string project_type;
  // Both numbers go into the request unchanged and are hashed into the cache key, so the same
  // search at offset 0 and at offset 20 has two keys.
  std::uint64_t offset = 0;
  std::uint64_t page_size = 0;
  std::optional<std::string> search_filter;
  std::optional<std::string> game_version;
  std::optional<std::string> modloader;
  std::optional<std::string> sort;
  std::vector<std::string> categories;
  std::vector<std::string> excluded_categories;
};

// Everything but source ends up in the ContentDownloadRequest; source only selects the provider.
struct DownloadArgs {
  std::string source;
  std::string installation_id;
  std::string modification_id;
  std::string modification_name;
  std::optional<std::string> game_version;
  std::optional<std::string> loader;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> content_type;
  std::optional<std::string> author;
  std::optional<std::string> version_id;
};

struct CategoriesArgs {
  std::string source;
  std::string project_type;
};

}  // namespace fernwick::content::search

// Written outside the content::search namespace because a specialisation has to stand in a
// namespace enclosing its template, and before search_commands() because it must be declared ahead
// of any use that would instantiate the template.
template <>
struct fernwick::serde::Record<fernwick::content::search::SearchArgs> {
  using T = fernwick::content::search::SearchArgs;
  static constexpr std::string_view name = "SearchArgs";
  // Pairs a JSON key with the member it fills. The keys are camelCase where the members are
  // snake_case, so a new member needs its own entry here as well as in the struct.
  static constexpr auto fields = std::tuple{field("source", &T::source),
                                            field("projectType", &T::project_type),
                                            field("offset", &T::offset),
                                            field("pageSize", &T::page_size),
                                            field("searchFilter", &T::search_filter),
                                            field("gameVersion", &T::game_version),
                                            field("modloader", &T::modloader),
                                            field("sort", &T::sort),
                                            field("categories", &T::categories),
                                            field("excludedCategories", &T::excluded_categories)};
};

template <>
struct fernwick::serde::Record<fernwick::content::search::DownloadArgs> {
  using T = fernwick::content::search::DownloadArgs;
  static constexpr std::string_view name = "DownloadArgs";
  // The key is loader here, while a search calls it modloader; the two records do not share their
  // spelling.
  static constexpr auto fields = std::tuple{field("source", &T::source),
                                            field("installationId", &T::installation_id),
                                            field("modificationId", &T::modification_id),
                                            field("modificationName", &T::modification_name),
                                            field("gameVersion", &T::game_version),
                                            field("loader", &T::loader),
                                            field("iconUrl", &T::icon_url),
                                            field("websiteUrl", &T::website_url),
                                            field("contentType", &T::content_type),
                                            field("author", &T::author),
                                            field("versionId", &T::version_id)};
};

template <>
struct fernwick::serde::Record<fernwick::content::search::CategoriesArgs> {
  using T = fernwick::content::search::CategoriesArgs;
  static constexpr std::string_view name = "CategoriesArgs";
  static constexpr auto fields =
      std::tuple{field("source", &T::source), field("projectType", &T::project_type)};
};

namespace fernwick::content::search {
namespace {

namespace asio = boost::asio;

// Takes args by value so that they live in the coroutine frame: the body first runs when it is
// awaited, by which time a referenced argument could be gone.
asio::awaitable<providers::ModificationSearchPage> search_modifications(SearchArgs args) {
  const auto& provider = provider_for_source(args.source);
  // Designated initialisers must follow the declaration order of the request's members. The texts
  // and lists are moved, so afterwards only source and the two numbers in args may still be read.
  providers::ModificationSearchRequest request{
      .project_type = std::move(args.project_type),
      .offset = args.offset,
      .page_size = args.page_size,
      .search_filter = std::move(args.search_filter),
      .game_version = std::move(args.game_version),
      .modloader = std::move(args.modloader),
      .sort = std::move(args.sort),
      .categories = std::move(args.categories),
      .excluded_categories = std::move(args.excluded_categories)};
  // The region check is handed over as a callable and the cache as a reference, so search_content
  // receives both from here.
  const RegionCheck region = &is_restricted_region;
  co_return co_await search_content(provider, std::move(request), region, search_page_cache());
}

// Follows the same path as a search, but download_content is given neither the page cache nor a
// region check.
asio::awaitable<std::string> download_modification(DownloadArgs args) {
  const auto& provider = provider_for_source(args.source);
  ContentDownloadRequest request{.installation_id = std::move(args.installation_id),
                                 .modification_id = std::move(args.modification_id),
                                 .modification_name = std::move(args.modification_name),
                                 .game_version = std::move(args.game_version),
                                 .loader = std::move(args.loader),
                                 .icon_url = std::move(args.icon_url),
                                 .website_url = std::move(args.website_url),
                                 .content_type = std::move(args.content_type),
                                 .author = std::move(args.author),
                                 .version_id = std::move(args.version_id)};
  co_return co_await download_content(provider, std::move(request));
}

// Asks the provider directly, without a request struct or the page cache, so each call of this
// command reaches provider.categories.
asio::awaitable<std::vector<providers::ModificationCategory>> get_modification_categories(
    CategoriesArgs args) {
  const auto& provider = provider_for_source(args.source);
  co_return co_await provider.categories(std::move(args.project_type));
}

}  // namespace

// The strings are the names the commands are registered under, so renaming a handler function is
// harmless while changing a string changes the command.
command::CommandTable search_commands() {
  return {
      command::task_command("search_modifications", &search_modifications),
      command::task_command("download_modification", &download_modification),
      command::task_command("get_modification_categories", &get_modification_categories),
  };
}

}  // namespace fernwick::content::search
