#include "installations/storage/storage_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/fork_join.h"
#include "installations/storage/sized_files.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::installations::storage {
namespace {
namespace fs = std::filesystem;

// Runs the test body from inside `folder` and returns to the previous working directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path previous_;
};

class StorageInfoTest : public test::TempHomeTest {
 protected:
  ForkJoinPool pool_{2};
};

// An installation whose folders did not resolve must not measure or clear the folders of the
// working directory, which look just like a game directory here.
TEST_F(StorageInfoTest, EmptyInstallationFoldersNeverMeanTheWorkingDirectory) {
  const fs::path cwd = home() / "cwd";
  for (const char* file : {"mods/m.jar", "resourcepacks/r.zip", "saves/World/level.dat",
                           "logs/latest.log", "versions/1.20.1/1.20.1.jar"}) {
    test::write_file_of_size(cwd / file, 10);
  }
  const WorkingDirectory inside(cwd);
  StorageRoots roots{home() / "game", home() / "icons",
                     std::vector<InstallationFolders>{{"id", "Empty", {}, "1.20.1", "", ""}}};

  const StorageInfo info = measure_storage(roots, pool_);
  ASSERT_EQ(info.installations.size(), 1u);
  EXPECT_EQ(info.installations[0].version_bytes, 0u);
  EXPECT_TRUE(info.installations[0].mods.empty());
  EXPECT_TRUE(info.installations[0].resourcepacks.empty());
  EXPECT_TRUE(info.installations[0].worlds.empty());
  EXPECT_EQ(info.logs_bytes, 0u);
  EXPECT_EQ(measure_cache(roots, pool_).logs_bytes, 0u);

  clear_cache_groups(roots, ClearCacheOptions{true, true, true, true});
  EXPECT_TRUE(fs::exists(cwd / "logs" / "latest.log"));
}

}  // namespace
}  // namespace fernwick::installations::storage
