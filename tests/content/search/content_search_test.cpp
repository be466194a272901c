/*
 * Checks how search_content combines a provider, a page cache and a region check. Each test gives
 * a counting provider a fixed page, runs searches through a cache of its own and compares the hits
 * and total with the number of times the provider was asked. That count is what tells a cached
 * answer from a fresh one.
 */
#include "content/search/content_search.h"

#include <gtest/gtest.h>

#include "content/providers/provider_error.h"
#include "support/run_async.h"

namespace fernwick::content::search {
namespace {

namespace asio = boost::asio;
using providers::ModificationHit;
using providers::ModificationSearchPage;
using providers::ModificationSearchRequest;

/// A source that answers a fixed page and counts its searches.
class CountingProvider final : public providers::ModificationProvider {
 public:
  explicit CountingProvider(ModificationSearchPage page) : page_(std::move(page)) {}
  std::string_view name() const override { return "modrinth"; }
  asio::awaitable<std::vector<providers::ModificationCategory>> categories(
      std::string) const override {
    co_return std::vector<providers::ModificationCategory>{};
  }
  // Ignores the request and answers a copy of the stored page, so repeated searches deliver the
  // same hits. The count goes up before the failure is thrown, so failed searches are counted too.
  asio::awaitable<ModificationSearchPage> search(ModificationSearchRequest) const override {
    ++searches;
    if (fail)
      throw providers::ProviderError("Modrinth API failed: HTTP 500 Internal Server Error — down");
    co_return page_;
  }
  asio::awaitable<providers::InstalledFile> install(providers::InstallRequest) const override {
    co_return providers::InstalledFile{};
  }
  asio::awaitable<providers::InstalledFile> install_version(
      providers::InstallVersionRequest) const override {
    co_return providers::InstalledFile{};
  }
  asio::awaitable<std::optional<providers::AvailableVersion>> versions(std::string, std::string,
                                                                       std::optional<std::string>,
                                                                       std::string) const override {
    co_return std::nullopt;
  }

  // Mutable because search() is const in the interface, yet has to count; fail can likewise be
  // switched on after construction.
  mutable int searches = 0;
  mutable bool fail = false;

 private:
  ModificationSearchPage page_;
};

// The total is given apart from the names, so a page can claim fewer results than it holds.
ModificationSearchPage page(std::vector<std::string> names, std::int32_t total) {
  ModificationSearchPage p{.pagination = {.offset = 0, .page_size = 20, .total_count = total}};
  for (auto& name : names) p.mods.push_back(ModificationHit{.id = name, .name = name});
  return p;
}

// The coroutine reads restricted through the lambda object, so the RegionCheck has to stay alive
// until its awaitable has finished.
RegionCheck region(bool restricted) {
  return [restricted]() -> asio::awaitable<bool> { co_return restricted; };
}

std::vector<std::string> names(const ModificationSearchPage& p) {
  std::vector<std::string> out;
  for (const auto& hit : p.mods) out.push_back(hit.name);
  return out;
}

TEST(ContentSearch, TheSameSearchIsAnsweredFromTheCacheAndFilteredAfresh) {
  CountingProvider provider(page({"Sodium", "LGBT flags", "Iris"}, 3));
  SearchPageCache cache;
  const ModificationSearchRequest request{.project_type = "mod", .page_size = 20};
  EXPECT_EQ(names(test::run_async(search_content(provider, request, region(false), cache))),
            (std::vector<std::string>{"Sodium", "LGBT flags", "Iris"}));
  // Same request, other region: the stored page is filtered on the way out, and the total drops by
  // the one removed hit, 3 - 1 = 2.
  const auto filtered = test::run_async(search_content(provider, request, region(true), cache));
  EXPECT_EQ(names(filtered), (std::vector<std::string>{"Sodium", "Iris"}));
  EXPECT_EQ(filtered.pagination.total_count, 2);
  // The cache keeps what the source delivered.
  EXPECT_EQ(test::run_async(search_content(provider, request, region(false), cache)).mods.size(),
            3u);
  // Three calls, one search: the region is not part of what separates cached pages.
  EXPECT_EQ(provider.searches, 1);
}

TEST(ContentSearch, ARestrictedQueryGetsAnEmptyPageWithoutAsking) {
  CountingProvider provider(page({"Sodium"}, 1));
  SearchPageCache cache;
  const ModificationSearchRequest request{
      .project_type = "mod", .offset = 3000000000ULL, .page_size = 7, .search_filter = "lgbt"};
  const auto empty = test::run_async(search_content(provider, request, region(true), cache));
  EXPECT_TRUE(empty.mods.empty());
  // The offset 3000000000 does not fit a signed 32-bit field and is capped at 2147483647. The page
  // size is passed through and the total is 0.
  EXPECT_EQ(empty.pagination, (providers::SearchPagination{2147483647, 7, 0}));
  EXPECT_EQ(provider.searches, 0);
  // Elsewhere the same query is asked.
  EXPECT_EQ(test::run_async(search_content(provider, request, region(false), cache)).mods.size(),
            1u);
  // The empty page given to the restricted region was not cached for this query, or the provider
  // would not have been asked now.
  EXPECT_EQ(provider.searches, 1);
}

TEST(ContentSearch, TheFilteredTotalNeverGoesBelowZeroAndFailuresAreNotCached) {
  // Two of the three hits get filtered while the total claims 1, so plain subtraction would give 1
  // - 2 = -1; the expected total is 0.
  CountingProvider provider(page({"LGBT a", "LGBT b", "Sodium"}, 1));
  SearchPageCache cache;
  const ModificationSearchRequest request{.project_type = "mod", .page_size = 20};
  const auto filtered = test::run_async(search_content(provider, request, region(true), cache));
  EXPECT_EQ(names(filtered), std::vector<std::string>{"Sodium"});
  EXPECT_EQ(filtered.pagination.total_count, 0);

  CountingProvider failing(page({}, 0));
  failing.fail = true;
  // A separate cache is needed because the request is the same as above, and the first cache may
  // already hold a page for it.
  SearchPageCache other;
  for (int i = 0; i < 2; ++i) {
    EXPECT_THROW(test::run_async(search_content(failing, request, region(false), other)),
                 providers::ProviderError);
  }
  // Both rounds reached the provider, so the first failure left nothing in the cache that could
  // answer the second.
  EXPECT_EQ(failing.searches, 2);
}

}  // namespace
}  // namespace fernwick::content::search
