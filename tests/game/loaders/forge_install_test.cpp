/*
 * Checks how a Minecraft version picks a route for installing Forge, how the version file is
 * tidied and turned into library downloads, and how these parts run as one task. The plain
 * functions are called directly with tables and literal JSON. The task tests go through a fixture
 * that joins a temporary game folder, a local HTTP server and a recorder of steps. The recorder
 * shows which steps ran and in what order, and can fail one of them or leave a version file for
 * the task to read.
 */
#include "game/loaders/forge_install.h"
#include "settings/loader_type.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/install/library_jobs.h"
#include "game/versions/version_file.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::loaders {
namespace {

using settings::loader_version_id;
using settings::ModloaderType;

namespace fs = std::filesystem;
using fernwick::test::FakeHttpServer;
using fernwick::test::FakeResponse;
using fernwick::test::run_async;
using install::ClientDownloaderError;

// The tabs and CRLFs are part of the text to be matched. A version file that holds this block is
// not valid JSON, because the object has no key and starts with a comma, so the block has to go
// before the file is parsed.
constexpr std::string_view kMavenBlock =
    "\t\t,\r\n\t\t{\r\n,\r\n\t\t\t\"url\": \"http://files.minecraftforge.net/maven/\"\r\n\t\t}";

/// Records the steps in order; run_installer writes `version_file` as the Forge installer would.
class RecordingSteps final : public ForgeSteps {
 public:
  Result download_installer(const ForgeRequest&, const ForgeWay& way) override {
    // Turns the chosen way into text a test can compare: classifier "client" with old_format set
    // is recorded as "download_installer client old".
    calls.push_back("download_installer " + way.classifier + (way.old_format ? " old" : ""));
    co_return step_result("download_installer");
  }
  Result install_vanilla(const ForgeRequest&) override {
    calls.push_back("install_vanilla");
    co_return step_result("install_vanilla");
  }
  Result run_installer(const ForgeRequest& request, const ForgeWay&) override {
    calls.push_back("run_installer");
    // With no version_file set the step still succeeds but writes nothing, which gives a test an
    // installer that leaves no result behind.
    if (version_file) {
      const std::string id =
          loader_version_id(ModloaderType::kForge, request.game_version, request.forge_version);
      fernwick::test::write_file(request.game_dir / "versions" / id / (id + ".json"),
                                 *version_file);
    }
    co_return step_result("run_installer");
  }
  Result build_legacy_version(const ForgeRequest&) override {
    calls.push_back("build_legacy_version");
    co_return step_result("build_legacy_version");
  }
  Result build_jar_mod(const ForgeRequest&, const ForgeWay& way) override {
    calls.push_back("build_jar_mod " + way.classifier);
    co_return step_result("build_jar_mod");
  }

  // Decides a step's outcome by comparing its name with failing_step. The steps record themselves
  // before they ask, so a failing step is still the last entry in calls. With failing_step
  // "install_vanilla" the error text ends in "install_vanilla broke".
  std::expected<void, ClientDownloaderError> step_result(const std::string& step) const {
    if (step == failing_step)
      return std::unexpected(ClientDownloaderError::unknown(step + " broke"));
    return {};
  }

  std::vector<std::string> calls;
  std::optional<std::string> version_file;
  std::string failing_step;
};

TEST(ForgeInstallTest, GameVersionChoosesTheWay) {
  struct Case {
    const char* game_version;
    ForgeWay way;
  };
  // The neighbouring versions mark the edges: 1.12.2 has the first flag and 1.12.3 does not, while
  // old_format, the second flag, is off for 1.5.2 and on for 1.5.1. The fourth flag, given for
  // 1.5.2 and below, leads to the jar mod step. The last two rows are names that are not plain
  // release numbers: the snapshot gets the old client form, the beta the universal one.
  const Case cases[] = {
      {"1.12.2", {true, false, "universal"}},      {"1.12", {true, false, "universal"}},
      {"1.12.3", {false, false, "universal"}},     {"1.20.1", {false, false, "universal"}},
      {"1.7.10", {true, false, "universal"}},      {"1.6.1", {true, false, "universal"}},
      {"1.5.2", {true, false, "universal", true}}, {"1.5.1", {true, true, "universal", true}},
      {"1.2.5", {true, true, "client", true}},     {"23w14a", {false, true, "client"}},
      {"Beta 1.7", {false, false, "universal"}},
  };
  for (const auto& c : cases) EXPECT_EQ(forge_way(c.game_version), c.way) << c.game_version;
}

TEST(ForgeInstallTest, TheOldMavenBlockIsRemovedWherePresent) {
  // Guards the literal itself: a lost tab or a line ending changed from CRLF to LF would alter the
  // length.
  EXPECT_EQ(kMavenBlock.size(), 68u);
  // Two copies, so a removal that stops after the first match fails here.
  const std::string text =
      "{\"a\":1" + std::string(kMavenBlock) + ",\"b\":2" + std::string(kMavenBlock) + "}";
  EXPECT_EQ(strip_forge_maven_block(text), "{\"a\":1,\"b\":2}");
  EXPECT_EQ(strip_forge_maven_block("{\"untouched\":true}\r\n"), "{\"untouched\":true}\r\n");
}

TEST(ForgeInstallTest, LibraryJobsTakeEveryClassifierAndAllowedArtifactsInsideTheFolder) {
  // The path x/../../e.jar begins inside the folder but resolves from /g/libraries to /g/e.jar, so
  // looking at its first part alone would not catch it. /etc/d.jar is absolute, and joining an
  // absolute path with std::filesystem drops the folder in front of it.
  const auto manifest = versions::deserialize_version_manifest(R"({
    "id":"1.20.1-forge-47.2.0","mainClass":"m","type":"release","libraries":[
      {"name":"a:b:1","downloads":{
        "classifiers":{"natives-windows":{"path":"w.jar","sha1":"","size":1,"url":"https://m.example/w.jar"},
                       "natives-linux":{"path":"l.jar","sha1":"","size":2,"url":"https://m.example/l.jar"}},
        "artifact":{"path":"a.jar","sha1":"s","size":3,"url":"https://m.example/a.jar"}},
       "rules":[{"action":"allow","os":{"name":"osx"}}]},
      {"name":"a:c:1","downloads":{"artifact":{"path":"c.jar","sha1":"","size":0,"url":""}}},
      {"name":"a:d:1","downloads":{"artifact":{"path":"/etc/d.jar","sha1":"","size":0,"url":"https://m.example/d.jar"}}},
      {"name":"a:e:1","downloads":{"artifact":{"path":"x/../../e.jar","sha1":"","size":0,"url":"https://m.example/e.jar"}}},
      {"name":"a:f:1","downloads":{"artifact":{"path":"f.jar","sha1":"","size":0,"url":"https://m.example/f.jar"}}},
      {"name":"a:g:1"},
      {"name":"org.ow2:asm:9","url":"https://maven.example/"}
    ]})");
  // Filling has to come before the jobs are made: org.ow2:asm:9 has just a name and a repository,
  // and this step gives it the artifact that the last expected URL comes from.
  auto filled = manifest;
  install::fill_library_artifacts(filled.libraries);
  const auto jobs = forge_library_jobs(filled, "/g/libraries");
  std::vector<std::string> urls;
  for (const auto& job : jobs) urls.push_back(job.url);
  // Classifiers in key order whatever the rules; the osx-only artifact, the empty URL and the
  // paths leaving the folder are not queued.
  // A library without downloads is fetched from its repository at its Maven path; one without a
  // repository names no URL and queues nothing.
  EXPECT_EQ(urls, (std::vector<std::string>{"https://m.example/l.jar", "https://m.example/w.jar",
                                            "https://m.example/f.jar",
                                            "https://maven.example/org/ow2/asm/9/asm-9.jar"}));
  EXPECT_EQ(jobs[0].path, "/g/libraries/l.jar");
}

class ForgeTaskTest : public ::testing::Test {
 protected:
  // Runs the whole task and hands back its result. The recorder belongs to the fixture and not to
  // the request, so its calls can be read once the task has ended.
  std::expected<void, ClientDownloaderError> install(std::string game_version,
                                                     std::string forge_version = "47.2.0") {
    ForgeRequest request{std::move(game_version), std::move(forge_version), game_.path(), nullptr};
    return run_async(install_forge(std::move(request), steps_));
  }

  std::string version_file(const std::string& libraries) const {
    return R"({"id":"1.20.1-forge-47.2.0","mainClass":"m","type":"release","libraries":[)" +
           libraries + "]}";
  }

  // Builds one library entry in which path serves as artifact name, file name and server route.
  // Hash and size are taken from bytes, not from what the server replies, so a test makes
  // verification fail by serving something else: "forge" has 5 bytes, "tampered" has 8.
  std::string library(const std::string& path, const std::string& bytes) const {
    return R"({"name":"net.minecraftforge:)" + path + R"(:1","downloads":{"artifact":{"path":")" +
           path + R"(.jar","sha1":")" + net::http::sha1_hex(bytes) + R"(","size":)" +
           std::to_string(bytes.size()) + R"(,"url":")" + server_.url("/" + path + ".jar") +
           R"("}}})";
  }

  // Matches installs of 1.20.1 with the default Forge version of install(); other versions land in
  // another folder.
  fs::path forge_file() const {
    return game_.path() / "versions" / "1.20.1-forge-47.2.0" / "1.20.1-forge-47.2.0.json";
  }

  FakeHttpServer server_;
  fernwick::test::TempFolder game_;
  RecordingSteps steps_;
};

TEST_F(ForgeTaskTest, EmptyForgeVersionFailsBeforeAnything) {
  const auto failed = install("1.20.1", "");
  ASSERT_FALSE(failed.has_value());
  EXPECT_STREQ(failed.error().what(),
               "An unexpected error has ocurred. Forge loader version is empty");
  EXPECT_TRUE(steps_.calls.empty());
}

TEST_F(ForgeTaskTest, LegacyGameVersionsBuildTheVersionFileAfterVanilla) {
  ASSERT_TRUE(install("1.12.2").has_value());
  EXPECT_EQ(steps_.calls, (std::vector<std::string>{"install_vanilla", "build_legacy_version"}));
  // The recorder keeps adding to one list, so it is emptied to look at the second install alone.
  steps_.calls.clear();
  steps_.failing_step = "install_vanilla";
  const auto failed = install("1.7.10");
  ASSERT_FALSE(failed.has_value());
  EXPECT_STREQ(failed.error().what(), "An unexpected error has ocurred. install_vanilla broke");
  // The failed step is recorded and build_legacy_version is not, so the task stopped at the first
  // error.
  EXPECT_EQ(steps_.calls, (std::vector<std::string>{"install_vanilla"}));
}

TEST_F(ForgeTaskTest, JarModVersionsLayForgeOverTheClientAfterVanilla) {
  ASSERT_TRUE(install("1.5.2", "7.8.1.738").has_value());
  ASSERT_TRUE(install("1.2.5", "3.4.9.171").has_value());
  // One list holds both installs, two entries for each; neither way downloads or runs an
  // installer.
  EXPECT_EQ(steps_.calls, (std::vector<std::string>{"install_vanilla", "build_jar_mod universal",
                                                    "install_vanilla", "build_jar_mod client"}));
}

TEST_F(ForgeTaskTest, InstallerWayCleansTheVersionFileAndDownloadsItsLibraries) {
  server_.on("GET", "/forge.jar").reply(FakeResponse::text(200, "forge"));
  steps_.version_file = version_file(library("forge", "forge"));
  // Placed before the closing brace, the last character of the text, so that removing it gives
  // back exactly what version_file() built.
  steps_.version_file->insert(steps_.version_file->size() - 1, std::string(kMavenBlock));
  ASSERT_TRUE(install("1.20.1").has_value());
  EXPECT_EQ(steps_.calls, (std::vector<std::string>{"download_installer universal",
                                                    "install_vanilla", "run_installer"}));
  // A comparison of bytes shows that the file on disk was rewritten without the block and
  // otherwise left as it was, not printed anew from a parsed manifest.
  EXPECT_EQ(fernwick::test::read_file(forge_file()), version_file(library("forge", "forge")));
  EXPECT_EQ(fernwick::test::read_file(game_.path() / "libraries" / "forge.jar"), "forge");
}

TEST_F(ForgeTaskTest, ALibraryThatFailsToVerifyFailsTheTask) {
  server_.on("GET", "/forge.jar").reply(FakeResponse::text(200, "tampered"));
  steps_.version_file = version_file(library("forge", "forge"));
  const auto failed = install("23w14a");
  ASSERT_FALSE(failed.has_value());
  EXPECT_STREQ(failed.error().what(),
               "An unexpected error has ocurred. 1 file(s) failed to download or verify");
  EXPECT_EQ(steps_.calls.front(), "download_installer client old");
}

TEST_F(ForgeTaskTest, NoLibrariesSucceedsAndBrokenFilesFail) {
  // An empty library list leaves nothing to download, which counts as success.
  steps_.version_file = version_file("");
  EXPECT_TRUE(install("1.20.1").has_value());

  steps_.version_file = "{not json";
  auto failed = install("1.20.1");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ClientDownloaderError::Kind::UnknownError);

  // The installs share one game folder. Without removing the file and clearing version_file, the
  // next run would find the broken text again and not a missing file, which is reported as IO
  // instead of UnknownError.
  fs::remove(forge_file());
  steps_.version_file.reset();
  failed = install("1.20.1");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ClientDownloaderError::Kind::IO);
}

}  // namespace
}  // namespace fernwick::game::loaders
