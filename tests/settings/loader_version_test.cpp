/*
 * Pins how the installed version of a mod loader is read off the folder names under the versions
 * folder. A folder counts when its name starts with the game version and the loader and it holds a
 * JSON file of its own name; among those, the one written last wins. The fixture builds the
 * folders with chosen ages, so the outcome doesn't hang on how fast the test runs.
 */
#include "settings/loader_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.h"

namespace fernwick::settings {
namespace {
namespace fs = std::filesystem;

class LoaderVersionTest : public test::TempHomeTest {
 protected:
  fs::path versions() const { return home() / "versions"; }

  // A version folder with its own JSON file, written `age` hours ago.
  void add(const std::string& name, int age, bool with_json = true) {
    const fs::path folder = versions() / name;
    fs::create_directories(folder);
    if (with_json) std::ofstream(folder / (name + ".json")) << "{}";
    // The time is set last because creating the JSON file inside the folder would move the
    // folder's own write time to now.
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(age));
  }
};

TEST_F(LoaderVersionTest, LatestWrittenMatchingFolderWins) {
  add("1.20.1-forge-47.1.0", 5);
  add("1.20.1-forge-47.2.0", 1);
  // The newest forge folder lacks its JSON and is passed over, so 47.2.0 at one hour beats 47.1.0
  // at five. The two folders below must not count for forge on 1.20.1, though one has "forge-"
  // inside its name and the other starts with "1.20.1".
  add("1.20.1-forge-48.0.0", 0, /*with_json=*/false);
  add("1.20.1-neoforge-20.1.5", 0);
  add("1.20.10-forge-1.0", 0);
  EXPECT_EQ(installed_loader_version(versions(), "1.20.1", ModloaderType::kForge), "47.2.0");
  EXPECT_EQ(installed_loader_version(versions(), "1.20.1", ModloaderType::kNeoForge), "20.1.5");
  EXPECT_EQ(installed_loader_version(versions(), "1.20.1", ModloaderType::kFabric), std::nullopt);
}

TEST_F(LoaderVersionTest, EmptyVersionAndNonFileJson) {
  add("1.20.1-forge-", 0);
  add("1.20.1-quilt-0.20", 0, false);
  // A directory under the JSON's name exists as a path but isn't a file, so quilt yields nullopt.
  // The forge folder has its JSON and nothing after the last dash, which yields an empty version,
  // not a missing one.
  fs::create_directories(versions() / "1.20.1-quilt-0.20" / "1.20.1-quilt-0.20.json");
  EXPECT_EQ(installed_loader_version(versions(), "1.20.1", ModloaderType::kForge), "");
  EXPECT_EQ(installed_loader_version(versions(), "1.20.1", ModloaderType::kQuilt), std::nullopt);
}

TEST_F(LoaderVersionTest, MissingVersionsFolderGivesNone) {
  EXPECT_EQ(installed_loader_version(versions(), "1.20.1", ModloaderType::kFabric), std::nullopt);
}

}  // namespace
}  // namespace fernwick::settings
