/*
 * Checks that a version text is split into a release or snapshot number and the unparsed rest.
 */
#include "game/install/game_version.h"

#include <string>

#include <gtest/gtest.h>

namespace fernwick::game::install {
namespace {

TEST(GameVersionTest, ReleasesAndSnapshotsWithTheirRest) {
  struct Case {
    std::string text;
    GameVersion version;
    std::string rest;
  };
  const Case cases[] = {
      {"1.20.1", ReleaseVersion{1, 20, 1}, ""},
      {"1.20", ReleaseVersion{1, 20, 0}, ""},
      {"1.7.10", ReleaseVersion{1, 7, 10}, ""},
      {"1.20.1-pre1", ReleaseVersion{1, 20, 1}, "-pre1"},
      {"23w45a", SnapshotVersion{23, 45, 'a'}, ""},
      {"23w45ab", SnapshotVersion{23, 45, 'a'}, "b"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_game_version(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->version, c.version) << c.text;
    EXPECT_EQ(parsed->rest, c.rest) << c.text;
  }
  // 4294967296 is 2^32, one too many for 32 bits. A suffix is accepted only after three numbers,
  // so "1.20-pre1" fails.
  for (const char* bad :
       {"", "1", "a1.2", "1.20-pre1", "4294967296.0", "1.", "1.2.", "23w", "23w45", "1x2"}) {
    EXPECT_FALSE(parse_game_version(bad)) << bad;
  }
  EXPECT_LT((ReleaseVersion{1, 12, 2}), (ReleaseVersion{1, 13, 0}));
}

}  // namespace
}  // namespace fernwick::game::install
