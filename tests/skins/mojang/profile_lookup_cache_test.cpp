/*
 * Checks how long the lookup cache keeps an answer and how it compares names. The cache takes its
 * clock as a function, so the tests move time by adding to a field and never wait.
 */
#include "skins/mojang/profile_lookup_cache.h"

#include <gtest/gtest.h>

namespace fernwick::skins::mojang {
namespace {

using namespace std::chrono_literals;

class ProfileLookupCacheTest : public ::testing::Test {
 protected:
  // Declared before the cache, whose clock reads this field anew at each call.
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
  ProfileLookupCache cache_{[this] { return now_; }};
};

TEST_F(ProfileLookupCacheTest, NamesShareAnEntryWhateverTheirCase) {
  cache_.store("Steve", Textures{"id", "Steve", {}, 7});
  for (const char* name : {"steve", "STEVE", "Steve"}) {
    const auto kept = cache_.find(name);
    ASSERT_TRUE(kept && std::holds_alternative<Textures>(*kept)) << name;
    EXPECT_EQ(std::get<Textures>(*kept).timestamp, 7u);
  }
  EXPECT_EQ(cache_.find("Alex"), std::nullopt);
  cache_.remove("STEVE");
  EXPECT_EQ(cache_.find("steve"), std::nullopt);
}

// The limits are exclusive. An absence is there at 299 s and gone at 300; the found answer is
// there at 299 + 1 + 3299 = 3599 s and gone at 3600.
TEST_F(ProfileLookupCacheTest, AnswersAreFreshForAnHourAndAbsencesForFiveMinutes) {
  cache_.store("found", Textures{});
  cache_.store("absent", NotFound{});
  now_ += 299s;
  EXPECT_TRUE(cache_.find("absent").has_value());
  now_ += 1s;
  EXPECT_FALSE(cache_.find("absent").has_value());
  now_ += 3299s;
  EXPECT_TRUE(cache_.find("found").has_value());
  now_ += 1s;
  EXPECT_FALSE(cache_.find("found").has_value());
  // A newer answer replaces the stale one and is fresh again.
  cache_.store("FOUND", NotFound{});
  const auto kept = cache_.find("found");
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(std::holds_alternative<NotFound>(*kept));
}

}  // namespace
}  // namespace fernwick::skins::mojang
