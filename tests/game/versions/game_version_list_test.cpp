/*
 * Checks the reading, writing and searching of the game's version list. JSON goes through a read
 * and a write, and the result, or the error text of a failed read, is compared with a table.
 * Lookup by id is tested on a small list with near misses and a duplicate. At the end two full
 * lists from the fixtures are read, searched and round-tripped.
 */
#include "game/versions/game_version_list.h"

#include <gtest/gtest.h>

#include "round_trip.h"
#include "serde/error.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::versions {
namespace {

// A failed read comes back as its error text, so one table can hold good and bad inputs side by
// side.
std::string list_round_trip(std::string_view text) {
  return round_trip<MinecraftVersionList>(text);
}

TEST(GameVersionList, ReadsAndWritesTheList) {
  struct Case {
    std::string_view input;
    std::string_view output;
  };
  // A missing field is reported at the closing brace of its object: the input with only an empty
  // versions array is 15 characters long, hence column 15. Keys match by exact case, so
  // ReleaseTime does not count as releaseTime. A null type is an error, unlike an unfamiliar type
  // name, which reads as unknown.
  const Case cases[] = {
      // unknown types read as unknown; absent time and sha1 are written as null; extra keys vanish
      {R"({"latest":{"release":"1.21","snapshot":"24w1a"},"versions":[)"
       R"({"id":"x","type":"pending","url":"u","releaseTime":"r","complianceLevel":1},)"
       R"({"id":"a","type":"old_alpha","url":"v","time":"t","sha1":"s","releaseTime":"q"}]})",
       R"({"latest":{"release":"1.21","snapshot":"24w1a"},"versions":[)"
       R"({"id":"x","type":"unknown","url":"u","time":null,"sha1":null,"releaseTime":"r"},)"
       R"({"id":"a","type":"old_alpha","url":"v","time":"t","sha1":"s","releaseTime":"q"}]})"},
      {R"({"latest":{"release":"1","snapshot":"2"},"versions":[{"id":"x","type":"release","releaseTime":"r"}]})",
       "missing field `url` at line 1 column 98"},
      {R"({"versions":[]})", "missing field `latest` at line 1 column 15"},
      {R"({"latest":{"release":"1","snapshot":"2"},"versions":[{"id":"x","type":"release","url":"u","ReleaseTime":"r"}]})",
       "missing field `releaseTime` at line 1 column 108"},
      {R"({"latest":{"release":"1","snapshot":"2"},"versions":[{"id":"x","type":null,"url":"u","releaseTime":"r"}]})",
       "expected value at line 1 column 71"},
      {R"({"latest":{"release":"1","snapshot":"2"},"versions":[]} x)",
       "trailing characters at line 1 column 57"},
  };
  for (const Case& c : cases) EXPECT_EQ(list_round_trip(c.input), c.output) << c.input;
}

TEST(GameVersionList, FindsTheFirstExactId) {
  const auto list = serde::from_json<MinecraftVersionList>(
      R"({"latest":{"release":"1","snapshot":"2"},"versions":[)"
      R"({"id":"1.21.10","type":"release","url":"a","releaseTime":"r"},)"
      R"({"id":"1.21.1","type":"release","url":"b","releaseTime":"r"},)"
      R"({"id":"1.21.1","type":"snapshot","url":"c","releaseTime":"r"}]})");
  // The longer id 1.21.10 stands first and must not match. Of the two entries called 1.21.1 the
  // earlier one wins, so the url is b and not c. A shorter id or one with a trailing space finds
  // nothing, which is reported as a null pointer.
  ASSERT_NE(list.find("1.21.1"), nullptr);
  EXPECT_EQ(list.find("1.21.1")->url, "b");
  EXPECT_EQ(list.find("1.21"), nullptr);
  EXPECT_EQ(list.find("1.21.1 "), nullptr);
}

TEST(GameVersionList, VersionTypeNames) {
  // These names are not the JSON spelling: the list writes old_alpha where this function gives
  // OldAlpha.
  EXPECT_EQ(version_type_name(VersionType::Release), "Release");
  EXPECT_EQ(version_type_name(VersionType::Snapshot), "Snapshot");
  EXPECT_EQ(version_type_name(VersionType::OldBeta), "OldBeta");
  EXPECT_EQ(version_type_name(VersionType::OldAlpha), "OldAlpha");
  EXPECT_EQ(version_type_name(VersionType::Unknown), "Unknown");
}

TEST(GameVersionList, RealListsReadWhole) {
  struct Case {
    const char* file;
    size_t count;
    const char* release;
  };
  // The counts and release ids belong to these exact fixture files, so they have to change
  // together with them.
  for (const Case& c : {Case{"mojang/version_manifest_v2.json", 907, "26.2"},
                        Case{"mojang/version_manifest_v2.raw-2023-12-18.json", 726, "1.20.4"}}) {
    FW_REQUIRE_SHARED_FIXTURE(path, c.file);
    const auto list = serde::from_json<MinecraftVersionList>(test::read_file(path));
    EXPECT_EQ(list.versions.size(), c.count) << c.file;
    EXPECT_EQ(list.latest.release, c.release) << c.file;
    const Version* release = list.find(c.release);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->type, VersionType::Release);
    EXPECT_TRUE(release->sha1.has_value());
    // Compares the values and not the texts, because keys the type does not hold are already
    // dropped by the first read.
    EXPECT_EQ(serde::from_json<MinecraftVersionList>(serde::to_json(list)), list);
  }
}

}  // namespace
}  // namespace fernwick::game::versions
