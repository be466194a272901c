/*
 * Checks the JSON answers of the versions command table, called in this process rather than
 * through a running launcher. The first test calls the commands while VERSION_REPOSITORY is still
 * empty. The fixture's suite set-up then runs the list loader against a fake server, and the later
 * tests read what it published. Nothing here empties the repository again, so a test that needs it
 * empty must run before that set-up.
 */
#include "game/versions/versions_commands.h"

#include <gtest/gtest.h>

#include "fake_sources.h"
#include "game/versions/version_list_loader.h"
#include "game/versions/version_lookups.h"
#include "serde/json.h"
#include "support/command_call.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::versions {
namespace {

// One call of the versions table: the answer's JSON text (an error answers its text as a JSON
// string, as the page receives it).
std::string call(std::string_view name, std::string payload = "{}") {
  // Static, so one runtime serves each call of the process instead of being started and torn down
  // every time.
  static Runtime runtime(2);
  const command::Answer answer =
      test::call_command(versions_commands(), name, std::move(payload), runtime);
  // The kind is dropped here, so a test tells an error from a string answer such as "1.21.1" by
  // its text alone.
  return answer.kind == command::Answer::Kind::kError ? serde::to_json(answer.body) : answer.body;
}

// Before anything is published; runs first so that the process slot is still empty.
TEST(VersionsCommands, RepositoryCommandsAnswerNotInitializedWhileTheLoaderListsStillWork) {
  test::FakeVersionServer fake(kSourcesFolder);
  for (const char* name :
       {"get_minecraft_versions", "get_minecraft_latest_version", "get_modloader_support"}) {
    EXPECT_EQ(call(name), R"("Version repository not initialized")") << name;
  }
  // These are given a game version that the fake sources list, so the refusal comes from the empty
  // repository and not from the argument.
  for (const char* name : {"get_minecraft_version", "get_forge_versions", "get_optifine_versions",
                           "get_neoforge_versions"}) {
    EXPECT_EQ(call(name, R"({"version":"1.20.1"})"), R"("Version repository not initialized")")
        << name;
  }
}

class PublishedVersions : public ::testing::Test {
 protected:
  // The fake server and the folder last only as long as this function, so the tests are answered
  // from what was published. The wiring's lambdas capture both by reference and must not be called
  // after it returns.
  static void SetUpTestSuite() {
    test::FakeVersionServer fake(kSourcesFolder);
    test::TempFolder temp;
    VersionListWiring wiring;
    wiring.lists_dir = [&] { return temp.path(); };
    wiring.sources = [&] { return sources_of(fake); };
    ASSERT_TRUE(test::run_async(
        VersionListLoader::create(std::move(wiring), VERSION_REPOSITORY)->load_version_lists()));
  }
};

TEST_F(PublishedVersions, GameListCommands) {
  const std::string versions = call("get_minecraft_versions");
  EXPECT_TRUE(versions.starts_with(
      R"([{"id":"24w14a","type":"snapshot","url":"https://piston-meta.mojang.com/v1/packages/aa/24w14a.json",)"
      R"("time":"2024-04-03T12:00:00+00:00","sha1":"aa","releaseTime":"2024-04-03T11:00:00+00:00"},)"))
      << versions;
  EXPECT_EQ(serde::from_json<std::vector<Version>>(versions).size(), 4u);
  // The list begins with the snapshot 24w14a, yet the latest version is a release.
  EXPECT_EQ(call("get_minecraft_latest_version"), R"("1.21.1")");
  EXPECT_EQ(
      call("get_minecraft_version", R"({"version":"1.20.1"})"),
      R"({"id":"1.20.1","type":"release","url":"https://piston-meta.mojang.com/v1/packages/cc/1.20.1.json",)"
      R"("time":"2023-06-12T12:00:00+00:00","sha1":"cc","releaseTime":"2023-06-12T11:00:00+00:00"})");
  // An unlisted version answers null, not an error. The match is exact: "1.20" does not find
  // 1.20.1, and a trailing space is not trimmed.
  EXPECT_EQ(call("get_minecraft_version", R"({"version":"1.20"})"), "null");
  EXPECT_EQ(call("get_minecraft_version", R"({"version":"1.20.1 "})"), "null");
  EXPECT_EQ(
      call("get_minecraft_version", "{}"),
      R"("invalid args `version` for command `get_minecraft_version`: command get_minecraft_version missing required key version")");
}

TEST_F(PublishedVersions, LoaderCommandsOfAGameVersion) {
  // The latest, 47.3.0, is not among all_versions, so it cannot be taken from the head of that
  // list.
  EXPECT_EQ(
      call("get_forge_versions", R"({"version":"1.20.1"})"),
      R"({"minecraft_version":"1.20.1","recommended":"47.2.0","latest":"47.3.0","all_versions":["47.2.0","47.1.0"]})");
  // A game version without Forge still gets a full record, with null, an empty string and an empty
  // list.
  EXPECT_EQ(call("get_forge_versions", R"({"version":"1.5"})"),
            R"({"minecraft_version":"1.5","recommended":null,"latest":"","all_versions":[]})");
  EXPECT_EQ(
      call("get_optifine_versions", R"({"version":"1.7.10"})"),
      R"([{"mcversion":"1.7.10","type":"HD_U","patch":"E7","filename":"OptiFine_1.7.10_HD_U_E7.jar","forge":"Forge N/A"}])");
  EXPECT_EQ(call("get_optifine_versions", R"({"version":"1.8"})"), "[]");
  EXPECT_EQ(call("get_neoforge_versions", R"({"version":"1.21.1"})"),
            R"(["21.1.77","21.1.10","21.1.1"])");
  EXPECT_EQ(call("get_neoforge_versions", R"({"version":"24w14a"})"), "[]");
  const auto support = serde::from_json<ModloaderSupport>(call("get_modloader_support"));
  EXPECT_EQ(support.forge, (std::vector<std::string>{"1.20.1", "1.7.10"}));
  EXPECT_EQ(support.fabric, (std::vector<std::string>{"24w14a", "1.21.1", "1.20.1"}));
  // 1.7.10 has both Forge and an OptiFine file but is absent here: that file's forge field reads
  // "Forge N/A".
  EXPECT_EQ(support.optifine_forge, (std::vector<std::string>{"1.20.1"}));
  EXPECT_EQ(support.neoforge, (std::vector<std::string>{"1.21.1"}));
}

}  // namespace
}  // namespace fernwick::game::versions
