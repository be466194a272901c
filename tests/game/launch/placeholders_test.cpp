/*
 * Checks replace_placeholders against a table of texts, including unknown, nested and unclosed
 * placeholders.
 */
#include "game/launch/placeholders.h"

#include <gtest/gtest.h>

namespace fernwick::game::launch {
namespace {

TEST(ReplacePlaceholdersTest, OnePassThatNeverRescansAnInsertedValue) {
  const PlaceholderMap values = {
      {"${auth_player_name}", "${auth_access_token}"},
      {"${auth_access_token}", "secret-token"},
      {"${game_directory}", "/games/a"},
      {"${empty}", ""},
  };
  struct Case {
    const char* text;
    const char* expected;
  };
  // In the first row the inserted value is itself a known key; a second pass would turn it into
  // "secret-token". Unknown names stay as written, while a known key with an empty value
  // disappears, so "a${empty}b" becomes "ab".
  const Case cases[] = {
      {"${auth_player_name}", "${auth_access_token}"},
      {"--dir=${game_directory}/x ${game_directory}", "--dir=/games/a/x /games/a"},
      {"${auth_xuid}", "${auth_xuid}"},
      {"${${game_directory}", "${/games/a"},
      {"a${empty}b", "ab"},
      {"${unclosed", "${unclosed"},
      {"no placeholder", "no placeholder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_placeholders(values, c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace fernwick::game::launch
