/*
 * Pins the way from a Fabric or Quilt metadata address to an installed version file. The first
 * tests take the steps one at a time: forming the address, parsing the profile text, writing the
 * version file. The last one runs install_profile_loader over all of them, with FakeMeta standing
 * in for the network and a fresh TempFolder as the game folder. Libraries have to be fetched
 * before the version file is written, and the id from loader_version_id names both the folder and
 * the file.
 */
#include "game/loaders/loader_profile.h"

#include "game/loaders/loader_version_file.h"

#include <map>

#include <gtest/gtest.h>

#include "game/versions/version_file_reader.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::loaders {
namespace {

using settings::loader_version_id;
using settings::ModloaderType;

const std::string kFabricMaven = "https://maven.fabricmc.net";

TEST(LoaderProfileUrl, FollowsEachMetaService) {
  // One base ends in a slash and the other does not, yet the joined address has exactly one slash
  // at the seam. The API version follows the loader: v2 for Fabric, v3 for Quilt.
  EXPECT_EQ(
      loader_profile_url(ModloaderType::kFabric, "https://meta.fabricmc.net/", "1.21.1", "0.16.9"),
      "https://meta.fabricmc.net/v2/versions/loader/1.21.1/0.16.9/profile/json");
  EXPECT_EQ(loader_profile_url(ModloaderType::kQuilt, "http://127.0.0.1:9/meta", "1.20.1", "0.30.0"),
            "http://127.0.0.1:9/meta/v3/versions/loader/1.20.1/0.30.0/profile/json");
}

TEST(LoaderProfile, ListsLibrariesWithTheirRepositories) {
  auto profile = read_loader_profile(
      test::read_file(FERNWICK_TEST_DATA "/data/fabric_profile.json"), "1.21.1", kFabricMaven);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->id, "fabric-loader-0.16.9-1.21.1");
  ASSERT_EQ(profile->libraries.size(), 3U);
  // The relative path is the coordinate laid out as folders, so org.ow2.asm:asm:9.7.1 becomes
  // org/ow2/asm/asm/9.7.1/asm-9.7.1.jar, and the address is the repository base followed by that
  // same path.
  EXPECT_EQ(profile->libraries[0],
            (LibraryFile{.url = "https://maven.fabricmc.net/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar",
                         .relative_path = "org/ow2/asm/asm/9.7.1/asm-9.7.1.jar",
                         .sha1 = "f0ed132a49244b042cd0e15702ab9f2ce3cc8436",
                         .size = 126093}));
  // A library without a checksum still parses; the empty text is how callers learn that there is
  // no SHA-1 to compare with.
  EXPECT_EQ(profile->libraries[1].sha1, "");
  EXPECT_EQ(
      profile->libraries[2].url,
      "https://maven.fabricmc.net/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar");
}

TEST(LoaderProfile, RefusesProfilesThatDoNotFit) {
  struct Case {
    std::string text;
    std::string error_part;
  };
  for (
      const auto& c : {
          // This text is complete JSON with all its fields. It fails only because it inherits from
          // 1.20.1 while the caller asks for 1.21.1.
          Case{R"({"id":"x","inheritsFrom":"1.20.1","mainClass":"m","libraries":[]})",
               "inherits from \"1.20.1\""},
          Case{
              R"({"id":"x","inheritsFrom":"1.21.1","mainClass":"m","libraries":[{"name":"a:..:1"}]})",
              "Invalid Maven coordinate"},
          Case{"<html>", "not a version file"},
      }) {
    auto profile = read_loader_profile(c.text, "1.21.1", kFabricMaven);
    ASSERT_FALSE(profile) << c.text;
    EXPECT_NE(profile.error().find(c.error_part), std::string::npos) << profile.error();
  }
}

TEST(LoaderVersionFile, IsWrittenWhereTheLaunchLooksWithItsId) {
  test::TempFolder game_dir;
  // The loader's own id, even a hostile one, never decides where the file goes.
  const std::string text =
      R"({"id":"../../evil","inheritsFrom":"1.21.1","mainClass":"Knot","libraries":[]})";
  // The id joins game version, loader and loader version with hyphens. It is built from the
  // request alone, so the text's own id has no part in it.
  const std::string id = loader_version_id(ModloaderType::kFabric, "1.21.1", "0.16.9");
  EXPECT_EQ(id, "1.21.1-fabric-0.16.9");
  auto path = write_loader_version_file(game_dir.path(), id, text);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, game_dir / "versions/1.21.1-fabric-0.16.9/1.21.1-fabric-0.16.9.json");
  // Read back through the game's own reader: the id has been replaced by the folder's name, while
  // the parent version and main class come through unchanged. A file whose id differed from its
  // folder would fail here.
  auto read = versions::read_version_file_now(*path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, "1.21.1-fabric-0.16.9");
  EXPECT_EQ(read->inherits_from, "1.21.1");
  EXPECT_EQ(read->main_class, "Knot");

  EXPECT_EQ(loader_version_id(ModloaderType::kNeoForge, "1.21.1", "21.1.248"),
            "1.21.1-neoforge-21.1.248");
  // An id must name one folder directly below versions. "../x" would climb out of it, "a/b" would
  // nest two levels, and an empty id would name no folder.
  for (std::string_view bad_id : {"../x", "a/b", ""})
    EXPECT_FALSE(write_loader_version_file(game_dir.path(), bad_id, text)) << bad_id;
  // Valid JSON is not enough; a version file has to be an object, so an array is refused just like
  // HTML.
  EXPECT_FALSE(write_loader_version_file(game_dir.path(), "x", "[1]"));
  EXPECT_FALSE(write_loader_version_file(game_dir.path(), "x", "<html>"));
  // A refused text leaves not even an empty folder behind.
  EXPECT_FALSE(std::filesystem::exists(game_dir / "versions/x"));
}

TEST(LoaderProfile, ReadsThePublishedProfiles) {
  FW_REQUIRE_SHARED_FIXTURE(fabric,
                            "loaders/fabric/profile_fabric-loader-0.14.22-1.20.1.installed.json");
  auto profile = read_loader_profile(test::read_file(fabric), "1.20.1", kFabricMaven);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->id, "fabric-loader-0.14.22-1.20.1");
  // Without this check the loop below would pass on an empty list.
  EXPECT_FALSE(profile->libraries.empty());
  for (const auto& library : profile->libraries)
    EXPECT_TRUE(library.url.starts_with("https://")) << library.url;
}

// A metadata service and library downloader in memory. The tools capture this object by address,
// so it must outlive them, and changes to its fields between two installs take effect at once.
struct FakeMeta {
  std::map<std::string, std::string> pages;
  std::optional<std::string> download_failure;
  std::vector<LibraryFile> downloaded;

  ProfileInstallTools tools() {
    return ProfileInstallTools{
        .fetch_text = [this](const std::string& url) -> std::expected<std::string, std::string> {
          // Pages are found by the exact address, so a wrongly formed one shows up as the 404
          // below.
          auto found = pages.find(url);
          if (found == pages.end())
            return std::unexpected("Fabric profile: HTTP status 404 Not Found");
          return found->second;
        },
        .download_libraries =
            [this](const std::vector<LibraryFile>& files) -> std::expected<void, std::string> {
          // A failure returns before the list is recorded, so downloaded holds only the files of a
          // download that succeeded.
          if (download_failure) return std::unexpected(*download_failure);
          downloaded = files;
          return {};
        }};
  }
};

TEST(ProfileLoaderInstall, WritesTheVersionFileOnlyOnceTheLibrariesAreThere) {
  test::TempFolder game_dir;
  const ProfileInstallRequest request{.loader = ModloaderType::kFabric,
                                      .meta_base = "http://127.0.0.1:1/meta",
                                      .maven_base = kFabricMaven,
                                      .game_version = "1.21.1",
                                      .loader_version = "0.16.9",
                                      .game_dir = game_dir.path()};
  const auto version_file = game_dir / "versions/1.21.1-fabric-0.16.9/1.21.1-fabric-0.16.9.json";
  FakeMeta meta;
  meta.pages["http://127.0.0.1:1/meta/v2/versions/loader/1.21.1/0.16.9/profile/json"] =
      test::read_file(FERNWICK_TEST_DATA "/data/fabric_profile.json");

  // The first install gets its profile but fails at the libraries. The reason must come back
  // unchanged behind a prefix that names the version being installed.
  meta.download_failure = "Download failed: fabric-loader-0.16.9.jar: SHA-1 mismatch";
  auto failed = install_profile_loader(request, meta.tools());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "Installing 1.21.1-fabric-0.16.9 failed: Download failed: fabric-loader-0.16.9.jar: "
            "SHA-1 mismatch");
  // A version file here would describe a game whose libraries are not in place.
  EXPECT_FALSE(std::filesystem::exists(version_file));

  // The retry uses the same request and folder, so a failed attempt must leave nothing that blocks
  // the next one.
  meta.download_failure.reset();
  auto installed = install_profile_loader(request, meta.tools());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, version_file);
  EXPECT_EQ(meta.downloaded.size(), 3U);
  EXPECT_EQ(versions::read_version_file_now(version_file)->main_class,
            "net.fabricmc.loader.impl.launch.knot.KnotClient");

  // Only the loader changes, which moves the address from v2 to v3, where the fake has no page.
  // The words "Fabric profile" come from the fake's 404 text; the prefix carries the Quilt id.
  auto quilt = request;
  quilt.loader = ModloaderType::kQuilt;
  EXPECT_EQ(install_profile_loader(quilt, meta.tools()).error(),
            "Installing 1.21.1-quilt-0.16.9 failed: Fabric profile: HTTP status 404 Not Found");
}

}  // namespace
}  // namespace fernwick::game::loaders
