/*
 * Checks how JSON from the Modrinth API is read into records, down to the exact error text and
 * column when a value is missing, null, mistyped or out of range. The table tests take a valid hit
 * or version from the fake services, change or drop some keys, dump the result to text and compare
 * what read_error says, which is "no error" when reading succeeds. The expected columns count
 * characters of that dumped text, so a change to the fakes' sample data shifts them. The last test
 * reads recorded answers instead of built ones.
 */
#include "content/providers/modrinth/modrinth_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "serde/json.h"
#include "support/fakes/content_services.h"
#include "support/files.h"
#include "support/read_error.h"
#include "support/shared_fixtures.h"

namespace fernwick::content::providers::modrinth {
namespace {

using nlohmann::json;
using test::FakeContentServices;
using test::read_error;

std::string page_with(const json& hit) {
  return json{{"hits", {hit}}, {"offset", 0}, {"limit", 10}, {"total_hits", 1}}.dump();
}

TEST(ModrinthRecords, SearchHitsReadByTheirRules) {
  const json hit = FakeContentServices::modrinth_hit("AANobbMI", "Sodium");
  // Copies the valid hit before changing it, so the cases don't affect one another.
  const auto with = [&](const char* key, json value) {
    json changed = hit;
    changed[key] = std::move(value);
    return page_with(changed);
  };
  const auto without = [&](std::initializer_list<const char*> keys) {
    json changed = hit;
    for (const char* key : keys) changed.erase(key);
    return page_with(changed);
  };
  struct Case {
    std::string input;
    std::string expected;
  };
  // Leaving a key out and setting it to null are separate rules: featured_gallery may be either,
  // while icon_url refuses null. Integer limits are tried on both sides, as with follows, where
  // 2147483647 fits an i32 and 2147483648 does not. When slug and gallery are both gone only slug
  // is named, so the error stops at one field and doesn't pick it alphabetically.
  const std::vector<Case> cases = {
      {without({"featured_gallery", "color"}), "no error"},
      {with("featured_gallery", nullptr), "no error"},
      {with("follows", 2147483647), "no error"},
      {with("follows", -1), "no error"},
      {with("downloads", 9223372036854775807), "no error"},
      {with("unknown", json{{"nested", {1, 2}}}), "no error"},
      {with("icon_url", nullptr), "invalid type: null, expected a string at line 1 column 318"},
      {without({"license"}), "missing field `license` at line 1 column 523"},
      {without({"slug", "gallery"}), "missing field `slug` at line 1 column 510"},
      {without({"gallery"}), "missing field `gallery` at line 1 column 526"},
      {with("follows", 2147483648LL),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 297"},
      {with("downloads", 1.5),
       "invalid type: floating point `1.5`, expected i64 at line 1 column 251"},
      {with("categories", nullptr), "invalid type: null, expected a sequence at line 1 column 46"},
      {with("categories", json{"fabric", 3}),
       "invalid type: integer `3`, expected a string at line 1 column 53"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_error<ModrinthProjects>(c.input), c.expected) << c.input;

  // The same known key twice fails, also after a null.
  EXPECT_EQ(
      read_error<ModrinthProjects>(R"({"hits":[],"offset":0,"offset":1,"limit":1,"total_hits":0})"),
      "duplicate field `offset` at line 1 column 30");
  // The negative offset is accepted, and reading fails only at total_hits, whose quoted "3" isn't
  // turned into a number. Column 49 is the closing quote of that value.
  EXPECT_EQ(read_error<ModrinthProjects>(R"({"hits":[],"offset":-5,"limit":1,"total_hits":"3"})"),
            "invalid type: string \"3\", expected i32 at line 1 column 49");
  // A complete page isn't enough: the text must end there apart from white space. The object
  // closes at column 47 and the stray x stands at 49.
  EXPECT_EQ(read_error<ModrinthProjects>(R"({"hits":[],"offset":0,"limit":1,"total_hits":0} x)"),
            "trailing characters at line 1 column 49");
  // An array is taken as the record's fields by position, so this fails for having 3 of the 4
  // elements and not for being an array.
  EXPECT_EQ(
      read_error<ModrinthProjects>("[[],0,1]"),
      "invalid length 3, expected struct ModrinthProjects with 4 elements at line 1 column 8");
  const auto page =
      serde::from_json<ModrinthProjects>(R"({"hits":[],"offset":-5,"limit":1,"total_hits":3})");
  EXPECT_EQ(page.offset, -5);
}

TEST(ModrinthRecords, CategoriesAndLoaders) {
  // The icon may be absent or null for a category; the loader further down refuses a null icon.
  EXPECT_EQ(
      read_error<std::vector<ModrinthCategory>>(
          R"([{"name":"a","project_type":"mod","header":"categories"},{"icon":null,"name":"b","project_type":"mod","header":"categories"}])"),
      "no error");
  // A missing field is noticed when its object closes, so column 34 is the closing brace and not
  // the place where the key would have stood.
  EXPECT_EQ(read_error<std::vector<ModrinthCategory>>(R"([{"name":"a","project_type":"mod"}])"),
            "missing field `header` at line 1 column 34");
  EXPECT_EQ(read_error<std::vector<ModrinthCategory>>(R"([{"project_type":"mod"}])"),
            "missing field `name` at line 1 column 23");
  EXPECT_EQ(read_error<std::vector<ModrinthLoader>>(
                R"([{"icon":null,"name":"fabric","supported_project_types":[]}])"),
            "invalid type: null, expected a string at line 1 column 13");
}

TEST(ModrinthRecords, VersionsReadByTheirRules) {
  const test::FakeContentServices services;
  const json version = services.modrinth_version(
      "AANobbMI",
      {.id = "xyz", .version_number = "1.0", .files = {{.name = "a.jar", .bytes = "a"}}});
  const auto with = [&](const char* key, json value) {
    json changed = version;
    changed[key] = std::move(value);
    return changed.dump();
  };
  const auto without = [&](std::initializer_list<const char*> keys) {
    json changed = version;
    for (const char* key : keys) changed.erase(key);
    return changed.dump();
  };
  // These edits reach inside the first file, which the two helpers can't do because they only
  // touch top-level keys.
  json no_sha512 = version;
  no_sha512["files"][0]["hashes"].erase("sha512");
  json extra_hash = version;
  extra_hash["files"][0]["hashes"]["md5"] = "x";
  json negative_size = version;
  negative_size["files"][0]["size"] = -1;
  struct Case {
    std::string input;
    std::string expected;
  };
  // A version may lack its id or have a null one, and its file list may be empty but not absent.
  // Unknown hashes are ignored, yet sha512 is required. The number 9223372036854775808 is one more
  // than an i64 holds, and a file size is unsigned, so -1 fails there although downloads accepts
  // -5.
  const std::vector<Case> cases = {
      {with("id", nullptr), "no error"},
      {without({"id", "changelog_url", "requested_status"}), "no error"},
      {with("files", json::array()), "no error"},
      {with("downloads", -5), "no error"},
      {extra_hash.dump(), "no error"},
      {with("changelog", nullptr), "invalid type: null, expected a string at line 1 column 42"},
      {without({"files"}), "missing field `files` at line 1 column 354"},
      {with("loaders", nullptr), "invalid type: null, expected a sequence at line 1 column 536"},
      {without({"project_id", "name"}), "missing field `project_id` at line 1 column 633"},
      {with("featured", "true"),
       "invalid type: string \"true\", expected a boolean at line 1 column 159"},
      {with("downloads", 9223372036854775808ULL),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 158"},
      {no_sha512.dump(), "missing field `sha512` at line 1 column 265"},
      {negative_size.dump(), "invalid value: integer `-1`, expected u64 at line 1 column 430"},
      {with("dependencies", json::array({json::object()})), "no error"},
      {with("dependencies", json::array({{{"dependency_type", 3}}})),
       "invalid type: integer `3`, expected a string at line 1 column 145"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_error<ModrinthProjectVersion>(c.input), c.expected) << c.input;
}

TEST(ModrinthRecords, RecordedVersionListsRead) {
  for (const char* name :
       {"modrinth/project_versions_lithium.json", "modrinth/project_versions_geyser_betas.json",
        "modrinth/project_versions_chunky_fabric_1.21.1.json",
        "modrinth/project_versions_entityculling_forge.json"}) {
    // Provides the path variable that the next statement reads.
    FW_REQUIRE_SHARED_FIXTURE(path, name);
    const auto versions =
        serde::from_json<std::vector<ModrinthProjectVersion>>(test::read_file(path));
    ASSERT_FALSE(versions.empty()) << name;
    // A SHA-1 is 20 bytes, so its hex text has 40 characters.
    EXPECT_EQ(versions[0].files[0].hashes.sha1.size(), 40u) << name;
  }
  FW_REQUIRE_SHARED_FIXTURE(loaders, "modrinth/tag_loader.json");
  EXPECT_FALSE(serde::from_json<std::vector<ModrinthLoader>>(test::read_file(loaders)).empty());
}

}  // namespace
}  // namespace fernwick::content::providers::modrinth
