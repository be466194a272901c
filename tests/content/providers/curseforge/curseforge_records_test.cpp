/*
 * Pins down which CurseForge answers the record types accept, and the exact error text for those
 * they refuse. Each case starts from a valid answer, changes one thing and reads it again, so an
 * error can be traced to that change. The texts include line and column, which makes them depend
 * on the exact JSON text. The last test reads recorded answers from the shared fixtures.
 */
#include "content/providers/curseforge/curseforge_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "serde/json.h"
#include "support/fakes/content_services.h"
#include "support/files.h"
#include "support/read_error.h"
#include "support/shared_fixtures.h"

namespace fernwick::content::providers::curseforge {
namespace {

using nlohmann::json;
using test::read_error;

// The library writes object keys in sorted order and without spaces, so the columns expected below
// stay the same from run to run. Adding a key to the fake file would shift them.
std::string files_answer(const json& file) {
  return json{
      {"data", {file}},
      {"pagination", {{"index", 0}, {"pageSize", 50}, {"resultCount", 1}, {"totalCount", 1}}}}
      .dump();
}

TEST(CurseForgeRecords, FilesReadByTheirRules) {
  const test::FakeContentServices services;
  const json file = services.curseforge_file(
      "238222",
      {.id = "4644453", .version_number = "JEI", .files = {{.name = "jei.jar", .bytes = "j"}}});
  // Works on a copy, so the cases do not affect each other.
  const auto with = [&](const char* key, json value) {
    json changed = file;
    changed[key] = std::move(value);
    return files_answer(changed);
  };
  const auto without = [&](const char* key) {
    json changed = file;
    changed.erase(key);
    return files_answer(changed);
  };
  struct Case {
    std::string input;
    std::string expected;
  };
  // Missing is allowed for downloadUrl, displayName and hashes, but not for gameVersions or
  // dependencies, though an empty dependencies array is fine. The length takes the largest
  // unsigned 64-bit value and refuses -1 and even the whole number 5.0. The column of a wrong type
  // is the last character of the value: with downloadUrl 5, the text up to the opening brace of
  // the file takes 10 characters, dependencies 18, displayName 20 and downloadUrl with its value
  // 15, which makes 63.
  const std::vector<Case> cases = {
      {with("downloadUrl", nullptr), "no error"},
      {without("downloadUrl"), "no error"},
      {without("displayName"), "no error"},
      {without("hashes"), "no error"},
      {with("dependencies", json::array()), "no error"},
      {with("fileLength", 18446744073709551615ULL), "no error"},
      {with("downloadUrl", 5), "invalid type: integer `5`, expected a string at line 1 column 63"},
      {without("gameVersions"), "missing field `gameVersions` at line 1 column 328"},
      {without("dependencies"), "missing field `dependencies` at line 1 column 345"},
      {with("fileLength", -1), "invalid value: integer `-1`, expected u64 at line 1 column 123"},
      {with("fileLength", 5.0),
       "invalid type: floating point `5.0`, expected u64 at line 1 column 124"},
      {with("releaseType", "3"), "invalid type: string \"3\", expected i32 at line 1 column 364"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_error<CurseForgeFilesResponse>(c.input), c.expected) << c.input;
  // A missing field is reported where its object closes, here the brace at column 11.
  EXPECT_EQ(read_error<CurseForgeFilesResponse>(R"({"data":[]})"),
            "missing field `pagination` at line 1 column 11");
  EXPECT_EQ(read_error<CfBatchFilesResponse>(R"({"data":[]})"), "no error");
  // Blanks, line breaks and tabs after the value are accepted; a second value, as in the next
  // check, is not.
  EXPECT_EQ(read_error<CfBatchFilesResponse>("{\"data\":[]}\n \r\t"), "no error");
  EXPECT_EQ(read_error<CfBatchFilesResponse>(R"({"data":[]} {})"),
            "trailing characters at line 1 column 13");
  // The error points at the closing quote of the repeated key, column 18, before its value is
  // read.
  EXPECT_EQ(read_error<CurseForgePagination>(
                R"({"index":0,"index":0,"pageSize":1,"resultCount":0,"totalCount":0})"),
            "duplicate field `index` at line 1 column 18");
}

TEST(CurseForgeRecords, ProjectsAndCategoriesReadByTheirRules) {
  const json mod = test::FakeContentServices::curseforge_mod(238222, "JEI");
  const auto with = [&](const char* key, json value) {
    json changed = mod;
    changed[key] = std::move(value);
    return json{
        {"data", {changed}},
        {"pagination", {{"index", 0}, {"pageSize", 1}, {"resultCount", 1}, {"totalCount", 1}}}}
        .dump();
  };
  // The logo may be null or an empty object. Links may be empty but not null, and the same goes
  // for the list of authors being empty.
  EXPECT_EQ(read_error<CurseForgeSearchResponse>(with("logo", nullptr)), "no error");
  EXPECT_EQ(read_error<CurseForgeSearchResponse>(with("logo", json::object())), "no error");
  EXPECT_EQ(read_error<CurseForgeSearchResponse>(with("links", json::object())), "no error");
  EXPECT_EQ(read_error<CurseForgeSearchResponse>(with("authors", json::array())), "no error");
  EXPECT_EQ(read_error<CurseForgeSearchResponse>(with("links", nullptr)),
            "invalid type: null, expected struct CurseForgeLinks at line 1 column 270");
  EXPECT_EQ(read_error<CurseForgeSearchResponse>(with("screenshots", nullptr)),
            "invalid type: null, expected a sequence at line 1 column 443");
  // Both keys are removed, and the error names just authors.
  json no_screens = mod;
  no_screens.erase("screenshots");
  no_screens.erase("authors");
  EXPECT_EQ(
      read_error<CurseForgeSearchResponse>(json{
          {"data", {no_screens}},
          {"pagination", {{"index", 0}, {"pageSize", 1}, {"resultCount", 1}, {"totalCount", 1}}}}
                                               .dump()),
      "missing field `authors` at line 1 column 436");
  // The unknown key with nested values is skipped. The entry has no class or parent fields either,
  // and is still accepted.
  EXPECT_EQ(
      read_error<CfCategoriesResponse>(
          R"({"data":[{"id":1,"gameId":432,"name":"a","slug":"a","url":"u","iconUrl":"i","dateModified":"d","displayIndex":0}],"extra":{"a":[1,null,{"b":2}]}})"),
      "no error");
  EXPECT_EQ(
      read_error<CfCategoriesResponse>(
          R"({"data":[{"id":1,"gameId":432,"name":"a","slug":"a","url":"u","iconUrl":null,"dateModified":"d","displayIndex":0}]})"),
      "invalid type: null, expected a string at line 1 column 76");
  // Key names are case-sensitive: "ID" counts as an unknown key, so id is missing when the entry
  // closes at column 112.
  EXPECT_EQ(
      read_error<CfCategoriesResponse>(
          R"({"data":[{"ID":1,"gameId":432,"name":"a","slug":"a","url":"u","iconUrl":"i","dateModified":"d","displayIndex":0}]})"),
      "missing field `id` at line 1 column 112");
}

TEST(CurseForgeRecords, RecordedAnswersRead) {
  // The macro declares the variable named first, which then holds the path to read.
  FW_REQUIRE_SHARED_FIXTURE(search, "curseforge/v1_mods_search_slug_jei.json");
  EXPECT_EQ(serde::from_json<CurseForgeSearchResponse>(test::read_file(search)).data.at(0).slug,
            "jei");
  FW_REQUIRE_SHARED_FIXTURE(file, "curseforge/v1_mod_238222_file_4644453.json");
  const auto answer = serde::from_json<CurseForgeFileResponse>(test::read_file(file));
  ASSERT_TRUE(answer.data.hashes);
  EXPECT_EQ(answer.data.hashes->at(0).algo, 1);
  FW_REQUIRE_SHARED_FIXTURE(classes, "curseforge/v1_categories_classesOnly.json");
  const auto categories = serde::from_json<CfCategoriesResponse>(test::read_file(classes));
  EXPECT_TRUE(categories.data.at(0).is_class);
  // The entry is a class and yet its class_id reads 0, so a zero there does not mean that an entry
  // is no class.
  EXPECT_EQ(categories.data.at(0).class_id, 0);
}

}  // namespace
}  // namespace fernwick::content::providers::curseforge
