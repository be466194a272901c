/*
 * Calls the search commands by name with JSON payloads and compares the answer's kind and body.
 * The content services behind them are faked, and their server counts requests, which shows both
 * that bad arguments are refused before a request goes out and that a repeated search is not sent
 * again.
 */
#include "content/search/search_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/runtime.h"
#include "support/command_call.h"
#include "support/fakes/content_world.h"

namespace fernwick::content::search {
namespace {

using nlohmann::json;
using test::FakeContentServices;

class SearchCommandsTest : public test::ContentWorldTest {
 protected:
  // The payload goes in as JSON text, so argument parsing is tested together with the command
  // itself.
  command::Answer call(std::string_view name, const json& payload) {
    return test::call_command(search_commands(), name, payload.dump(), runtime_);
  }
  // A complete, valid payload; a test erases or alters one field of it, so that a refusal can only
  // come from that field.
  static json search(std::string source) {
    return {{"source", std::move(source)},
            {"projectType", "mod"},
            {"offset", 0},
            {"pageSize", 20},
            {"categories", json::array()},
            {"excludedCategories", json::array()}};
  }

  // As a member of the derived fixture it is destroyed before the members of the base fixture.
  Runtime runtime_{2};
};

TEST_F(SearchCommandsTest, ArgumentsAndSourcesAreCheckedBeforeAnythingIsAsked) {
  json no_categories = search("modrinth");
  no_categories.erase("categories");
  EXPECT_EQ(call("search_modifications", no_categories).body,
            "invalid args `categories` for command `search_modifications`: command "
            "search_modifications missing required key categories");
  json negative = search("modrinth");
  negative["offset"] = -1;
  EXPECT_EQ(call("search_modifications", negative).kind, command::Answer::Kind::kError);
  EXPECT_EQ(call("search_modifications", search("Modrinth")).body, "Unknown source: Modrinth");
  // An empty source passes argument parsing and is refused as unknown, so the message ends right
  // after its space.
  EXPECT_EQ(call("get_modification_categories", {{"source", ""}, {"projectType", "mod"}}).body,
            "Unknown source: ");
  EXPECT_EQ(call("download_modification", {{"source", "CURSEFORGE"},
                                           {"installationId", "inst"},
                                           {"modificationId", "1"},
                                           {"modificationName", "x"}})
                .body,
            "Unknown source: CURSEFORGE");
  // Checked after all the refused calls: none of them reached the server or emitted an event.
  EXPECT_EQ(services.server().count(), 0u);
  EXPECT_TRUE(events.events().empty());
}

TEST_F(SearchCommandsTest, RepeatedSearchesReachEachSourceOnceAndCategoriesAnswerAList) {
  services.set_modrinth_hits({FakeContentServices::modrinth_hit("AANobbMI", "Sodium")}, 1);
  services.set_curseforge_mods({FakeContentServices::curseforge_mod(238222, "JEI")}, 1);
  // The second round sends the same two searches again; the counts below must still be one for
  // each source.
  for (int i = 0; i < 2; ++i) {
    const auto modrinth = call("search_modifications", search("modrinth"));
    // Stops here on an error answer, whose body need not be JSON, and prints it instead of parsing
    // it.
    ASSERT_EQ(modrinth.kind, command::Answer::Kind::kJson) << modrinth.body;
    EXPECT_EQ(json::parse(modrinth.body)["mods"][0]["id"], "AANobbMI");
    const auto curseforge = call("search_modifications", search("curseforge"));
    // CurseForge's numeric id 238222 comes back as a string, like the Modrinth id.
    EXPECT_EQ(json::parse(curseforge.body)["mods"][0]["id"], "238222");
  }
  EXPECT_EQ(services.server().count("/modrinth/v2/search"), 1u);
  EXPECT_EQ(services.server().count("/curseforge/v1/mods/search"), 1u);
  // The body is a bare array, not an object around one. CurseForge categories have an id apart
  // from their name, while for Modrinth both are the same text.
  EXPECT_EQ(
      call("get_modification_categories", {{"source", "curseforge"}, {"projectType", "mod"}}).body,
      R"([{"id":"map-information","name":"Map and Information"},{"id":"library-api","name":"API and Library"}])");
  EXPECT_EQ(
      call("get_modification_categories", {{"source", "modrinth"}, {"projectType", "mod"}}).body,
      R"([{"id":"adventure","name":"adventure"},{"id":"magic","name":"magic"}])");
}

}  // namespace
}  // namespace fernwick::content::search
