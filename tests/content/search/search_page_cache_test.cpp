#include "content/search/search_page_cache.h"

#include <gtest/gtest.h>

#include <set>

namespace fernwick::content::search {
namespace {

using providers::ModificationSearchPage;
using providers::ModificationSearchRequest;

ModificationSearchPage page_of(std::int32_t total) {
  return {.pagination = {.offset = 0, .page_size = 10, .total_count = total}};
}

// A page of one hit whose description is `bytes` long.
ModificationSearchPage page_with_text(std::int32_t total, std::size_t bytes) {
  ModificationSearchPage page = page_of(total);
  page.mods.push_back({.id = "p" + std::to_string(total), .description = std::string(bytes, 'd')});
  return page;
}

TEST(SearchCacheKey, EveryFieldAndItsPresenceCount) {
  const ModificationSearchRequest base{.project_type = "mod", .offset = 0, .page_size = 20};
  std::vector<std::pair<std::string, std::uint64_t>> keys = {
      {"modrinth", search_cache_key("modrinth", base)},
      {"curseforge", search_cache_key("curseforge", base)}};
  const auto add = [&](std::string what, auto change) {
    ModificationSearchRequest changed = base;
    change(changed);
    keys.emplace_back(std::move(what), search_cache_key("modrinth", changed));
  };
  add("offset", [](auto& r) { r.offset = 20; });
  add("page size", [](auto& r) { r.page_size = 21; });
  add("empty sort", [](auto& r) { r.sort = ""; });
  add("sort", [](auto& r) { r.sort = "downloads"; });
  add("empty filter", [](auto& r) { r.search_filter = ""; });
  add("empty game version", [](auto& r) { r.game_version = ""; });
  add("empty loader", [](auto& r) { r.modloader = ""; });
  add("categories a b", [](auto& r) { r.categories = {"a", "b"}; });
  add("categories b a", [](auto& r) { r.categories = {"b", "a"}; });
  add("category ab", [](auto& r) { r.categories = {"ab"}; });
  add("excluded a b", [](auto& r) { r.excluded_categories = {"a", "b"}; });
  add("type", [](auto& r) { r.project_type = "modpack"; });
  std::set<std::uint64_t> distinct;
  for (const auto& [what, key] : keys) EXPECT_TRUE(distinct.insert(key).second) << what;
  EXPECT_EQ(search_cache_key("modrinth", base), keys[0].second);
}

TEST(SearchPageCache, KeepsTheNewest64ByFirstInsertion) {
  SearchPageCache cache;
  for (std::uint64_t key = 1; key <= 64; ++key) cache.store(key, page_of(static_cast<int>(key)));
  // Looking a page up or storing it again does not move it.
  EXPECT_EQ(cache.find(1)->pagination.total_count, 1);
  cache.store(1, page_of(100));
  EXPECT_EQ(cache.find(1)->pagination.total_count, 100);
  cache.store(65, page_of(65));
  EXPECT_FALSE(cache.find(1));
  EXPECT_TRUE(cache.find(2));
  EXPECT_TRUE(cache.find(65));
  cache.store(66, page_of(66));
  EXPECT_FALSE(cache.find(2));
  EXPECT_TRUE(cache.find(3));
}

TEST(SearchPageCache, IsBoundedByBytesOldestFirst) {
  // Keys of two digits, so that every full page is of one size.
  const std::size_t one_page = search_page_bytes(page_with_text(10, 100000));
  // Room for eight such pages, each as large as one page may be.
  SearchPageCache cache(64, one_page * 8);
  for (int key = 11; key <= 18; ++key) cache.store(key, page_with_text(key, 100000));
  EXPECT_EQ(cache.bytes(), one_page * 8);
  cache.store(19, page_with_text(19, 100000));
  EXPECT_FALSE(cache.find(11));
  for (int key = 12; key <= 19; ++key) EXPECT_TRUE(cache.find(key)) << key;
  EXPECT_EQ(cache.bytes(), one_page * 8);
  // A page replaced in place is counted at its new size; the next one then pushes out only
  // as many of the oldest as it must.
  const std::size_t small_page = search_page_bytes(page_with_text(15, 10));
  cache.store(15, page_with_text(15, 10));
  EXPECT_EQ(cache.find(15)->mods[0].description.size(), 10u);
  EXPECT_EQ(cache.bytes(), one_page * 7 + small_page);
  cache.store(20, page_with_text(20, 100000));
  EXPECT_FALSE(cache.find(12));
  EXPECT_TRUE(cache.find(13));
  EXPECT_TRUE(cache.find(20));
  EXPECT_EQ(cache.bytes(), one_page * 7 + small_page);
}

TEST(SearchPageCache, AnOversizedAnswerIsNotKeptAndDropsWhatItsKeyHeld) {
  SearchPageCache cache;
  for (int key = 1; key <= 10; ++key) cache.store(key, page_of(key));
  const std::size_t before = cache.bytes();
  // An eighth of the budget is the most one page may take.
  const std::size_t too_large = SearchPageCache::kByteBudget / 8;
  cache.store(99, page_with_text(99, too_large));
  EXPECT_FALSE(cache.find(99));
  EXPECT_EQ(cache.bytes(), before);
  for (int key = 1; key <= 10; ++key) EXPECT_TRUE(cache.find(key)) << key;
  cache.store(5, page_with_text(5, too_large));
  EXPECT_FALSE(cache.find(5));
  EXPECT_LT(cache.bytes(), before);
  // Pages just under the bound are kept, at most as many as the budget holds.
  const std::size_t large = too_large - 1000;
  for (int key = 100; key < 120; ++key) cache.store(key, page_with_text(key, large));
  EXPECT_LE(cache.bytes(), SearchPageCache::kByteBudget);
  EXPECT_TRUE(cache.find(119));
  EXPECT_FALSE(cache.find(100));
}

}  // namespace
}  // namespace fernwick::content::search
