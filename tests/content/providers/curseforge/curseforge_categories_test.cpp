/*
 * Checks how a category list becomes a filter for one class, and how it is loaded. The first test
 * calls the pure filter on hand-made entries, the second drives the shared list with a loader that
 * fails once, and the last goes through the provider to a fake server and looks at the request it
 * received. Together they fix the path from one HTTP answer, kept after the first success, to the
 * separate results per project type.
 */
#include "content/providers/curseforge/curseforge_categories.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/curseforge/curseforge_provider.h"
#include "content/providers/provider_error.h"
#include "support/fakes/content_world.h"
#include "support/run_async.h"

namespace fernwick::content::providers::curseforge {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The name is derived from the slug, so an expected result can be written from the slug alone.
// Mind the order of the two ids: class first, then parent.
CurseForgeCategory category(std::int32_t id, std::string slug, std::int64_t class_id,
                            std::int64_t parent, bool is_class = false) {
  return {.id = id,
          .name = "Name " + slug,
          .slug = slug,
          .is_class = is_class,
          .class_id = class_id,
          .parent_category_id = parent};
}

TEST(CurseForgeCategories, TopLevelCategoriesOfTheClassBySlug) {
  // For class 6, entry 424 drops out because its parent is 423 and not the class. Entry 6 is the
  // class itself and drops out too, although its class and parent are both 6. The rest keep their
  // list order.
  const std::vector<CurseForgeCategory> list = {
      category(6, "mc-mods", 6, 6, true), category(423, "map-information", 6, 6),
      category(424, "cosmetic", 6, 423), category(393, "16x", 12, 12),
      category(421, "library-api", 6, 6)};
  EXPECT_EQ(categories_of_class(list, 6),
            (std::vector<ModificationCategory>{{"map-information", "Name map-information"},
                                               {"library-api", "Name library-api"}}));
  EXPECT_EQ(categories_of_class(list, 12),
            (std::vector<ModificationCategory>{{"16x", "Name 16x"}}));
}

TEST(CurseForgeCategories, ConcurrentFirstUsersShareOneLoadAndAFailureIsNotKept) {
  int loads = 0;
  bool fail = true;
  CurseForgeCategoryList list([&]() -> asio::awaitable<CurseForgeCategoryList::Categories> {
    ++loads;
    // The wait suspends the first load, so the other two callers arrive while it is still running.
    asio::steady_timer timer(co_await asio::this_coro::executor, 20ms);
    co_await timer.async_wait(asio::use_awaitable);
    // The exchange clears the flag as it reads it, so just the first load throws.
    if (std::exchange(fail, false))
      throw ProviderError("CurseForge categories failed: HTTP 500 Internal Server Error — x");
    co_return CurseForgeCategoryList::Categories{category(1, "a", 6, 6)};
  });
  // The first load fails for the first caller; the others wait, then one of them loads again.
  asio::io_context io;
  std::vector<std::string> outcomes;
  for (int i = 0; i < 3; ++i) {
    // Outcomes are stored in the order the callers complete, which the comparison below relies on.
    asio::co_spawn(io, list.get(), [&](std::exception_ptr failure, const auto* categories) {
      if (failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          outcomes.push_back(e.what());
        }
      } else {
        outcomes.push_back(categories->at(0).slug);
      }
    });
  }
  io.run();
  // Three callers cause two loads: the failed one, and one whose result the second and third
  // callers share.
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{
                "CurseForge categories failed: HTTP 500 Internal Server Error — x", "a", "a"}));
  // A later call is answered from the kept list, so the counter stays at 2.
  EXPECT_EQ(test::run_async(list.get())->size(), 1u);
  EXPECT_EQ(loads, 2);
}

class CurseForgeCategoriesRequest : public test::ContentWorldTest {};

TEST_F(CurseForgeCategoriesRequest, TheProviderAsksOnceWithTheKeyAndFiltersPerType) {
  configure([&](auto& c) {
    // The two trailing slashes must not reach the request: the target checked below has a single
    // one before v1.
    c.network_settings.curseforge_base_url = services.curseforge_base() + "//";
    c.network_settings.curseforge_api_key = " spaced key ";  // sent as stored
  });
  const CurseForgeProvider provider;
  EXPECT_EQ(test::run_async(provider.categories("modpack")),
            (std::vector<ModificationCategory>{{"adventure-and-rpg", "Adventure and RPG"}}));
  EXPECT_EQ(test::run_async(provider.categories("mods")),
            (std::vector<ModificationCategory>{{"map-information", "Map and Information"},
                                               {"library-api", "API and Library"}}));
  // Two project types were asked for, yet one request is recorded, because the full list is kept
  // and filtered per type.
  const auto asked = services.server().requests("/curseforge/v1/categories");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].target, "/curseforge/v1/categories?gameId=432");
  // HTTP drops the blanks around a header value on the wire; the request carries them.
  EXPECT_EQ(asked[0].header("x-api-key"), "spaced key");
  EXPECT_EQ(net::http::find_header(curseforge_request_options("/x", "x").headers, "x-api-key"),
            " spaced key ");
  configure([](auto& c) { c.network_settings.curseforge_api_key = ""; });
  EXPECT_EQ(net::http::find_header(curseforge_request_options("/x", "x").headers, "x-api-key"),
            FERNWICK_CURSEFORGE_API_KEY);
}

}  // namespace
}  // namespace fernwick::content::providers::curseforge
