/*
 * Checks the country test, the keyword match on a single text, and the filter that removes
 * matching hits from a vector in place and returns how many went.
 */
#include "content/search/regional_filter.h"

#include <gtest/gtest.h>

namespace fernwick::content::search {
namespace {

TEST(RegionalFilter, TheRestrictedCountry) {
  for (const char* country : {"ru", "RU", "Ru", "rU"}) EXPECT_TRUE(is_restricted_country(country));
  // Letter case does not matter but the whole code must match: "rus" and "RU " with its trailing
  // space are both refused.
  for (const char* country : {"", "r", "rus", "de", "RU ", "by"})
    EXPECT_FALSE(is_restricted_country(country)) << country;
}

TEST(RegionalFilter, PhrasesWordsAndLetters) {
  // The Latin phrase needs its single space, while the Cyrillic one also matches with a hyphen.
  // The letters l, g, b, t match in order even with punctuation, digits or certain vowels between
  // them; "algebra" has l, g and b in that order but no t, so it stays.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Gay Pride Parade", true},
      {"gay-pride", false},
      {"\xD0\x93\xD0\x95\xD0\x99 \xD0\x9F\xD0\x90\xD0\xA0\xD0\x90\xD0\x94", true},  // ГЕЙ ПАРАД
      {"\xD0\x93\xD0\x95\xD0\x99  \xD0\x9F\xD0\x90\xD0\xA0\xD0\x90\xD0\x94", false},  // two spaces
      {"\xD0\xB3\xD0\xB5\xD0\xB9-\xD0\xBF\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB4", true},  // гей-парад
      {"TransGender mod", true},
      {"L-G-B-T", true},
      {"l g b t", true},
      {"lg1bt", true},
      {"LGBT2024", true},
      {"lgbtq+ flags", true},
      {"lagabet", true},
      {"\xD0\xBB\xD0\xB0\xD0\xB3\xD0\xB0\xD0\xB1\xD0\xB5\xD1\x82", true},  // лагабет
      {"\xD0\xBB\xD0\xB0\xD0\xB3\xD0\xB1\xD1\x8D\xD1\x82", true},          // лагбэт
      {"\xD0\x9B\xD0\x93\xD0\x91\xD0\xA2", true},                          // ЛГБТ
      {"algebra", false},
      {"Sodium", false},
      {"", false},
      {"1234 -- !!", false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(matches_restricted_keywords(text), expected) << text;
}

TEST(RegionalFilter, HitsGoByNameSlugDescriptionOrCategoryOnly) {
  using providers::ModificationHit;
  std::vector<ModificationHit> hits(6);
  // Each id is the hit's first index, so survivors can be told apart after the vector shrinks; hit
  // 0 stays blank as the control.
  for (std::size_t i = 0; i < hits.size(); ++i) hits[i].id = std::to_string(i);
  hits[1].categories = {{.name = "LGBT", .icon = "", .icon_type = "Svg"}};
  hits[2].slug = "pride-lgbt";
  hits[3].author = "lgbt";  // the author is not looked at
  hits[4].dependencies = {ModificationHit{.name = "LGBT"}};
  hits[5].description = "Gay pride flags";
  // Hits 1, 2 and 5 go, by category, slug and description; the rest keep their order.
  EXPECT_EQ(drop_restricted_hits(hits), 3u);
  std::vector<std::string> kept;
  for (const auto& hit : hits) kept.push_back(hit.id);
  EXPECT_EQ(kept, (std::vector<std::string>{"0", "3", "4"}));
}

}  // namespace
}  // namespace fernwick::content::search
