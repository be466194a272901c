#include "installations/registry/startup_tasks.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::write_file;

// The installations folder as a launcher killed in the middle of a copy and of a removal left it.
TEST(StartupTasks, FoldersOfKilledCopiesAndRemovalsGoAndNothingElse) {
  fernwick::test::TempFolder root;
  const fs::path folder = root / "installations";
  write_file(folder / ".copy-0123456789abcdef" / "mods" / "a.jar", "half a copy");
  write_file(folder / ".removing-fedcba9876543210" / "saves" / "w" / "level.dat", "going");
  write_file(folder / "Survival" / "saves" / "w" / "level.dat", "kept");
  write_file(folder / ".store" / "mods" / "aa" / std::string(40, 'a'), "blob");
  write_file(folder / ".copy-notes.txt", "a file, not a copy");
  write_file(root / "elsewhere" / "kept.txt", "kept");
  fs::create_directory_symlink(root / "elsewhere", folder / ".removing-link");

  remove_copy_and_removal_leftovers(folder);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left,
            (std::vector<std::string>{".copy-notes.txt", ".removing-link", ".store", "Survival"}));
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "kept.txt"));
  remove_copy_and_removal_leftovers(root / "missing");  // nothing there: nothing happens
}

}  // namespace
}  // namespace fernwick::installations::registry
