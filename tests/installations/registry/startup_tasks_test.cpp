#include "installations/registry/startup_tasks.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "installations/registry/hidden_folders.h"
#include "service_fixture.h"
#include "support/files.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::write_file;

// The installations folder as a launcher killed in the middle of a copy and of a removal left it.
TEST(StartupTasks, FoldersOfKilledCopiesAndRemovalsGoAndNothingElse) {
  fernwick::test::TempFolder root;
  const fs::path folder = root / "installations";
  write_file(folder / ".copy-0123456789abcdef" / "mods" / "a.jar", "half a copy");
  write_file(folder / ".removing-fedcba9876543210" / "saves" / "w" / "level.dat", "going");
  // As an earlier run names them, with its own mark.
  write_file(folder / ".copy-0123456789abcdef-0011223344556677" / "options.txt", "half");
  write_file(folder / ".removing-0123456789abcdef-8899aabbccddeeff" / "options.txt", "going");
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

class StartupTasksService : public test::ServiceTest {};

// The removal of leftovers runs in the background while the page may already copy, import or
// install a pack: the folders this run is still filling or removing are not leftovers.
TEST_F(StartupTasksService, FoldersThisRunIsStillWorkingInStay) {
  load({"Vanilla"});
  write_file(installations() / ".copy-00c0ffee00c0ffee" / "mods" / "a.jar", "killed copy");
  const fs::path staging = service_.new_staging_folder();
  write_file(staging / "mods" / "a.jar", "mod");
  write_file(staging / "saves" / "w" / "level.dat", "world");
  const fs::path set_aside = new_removal_folder(installations() / "Vanilla");
  write_file(set_aside / "options.txt", "being removed");

  remove_copy_and_removal_leftovers(installations());

  EXPECT_FALSE(fs::exists(installations() / ".copy-00c0ffee00c0ffee"));
  EXPECT_EQ(read_file(set_aside / "options.txt"), "being removed");
  const Installation made = service_.adopt(named("Made"), staging);
  EXPECT_EQ(made.id, "Made");
  EXPECT_EQ(read_file(installations() / "Made" / "mods" / "a.jar"), "mod");
  EXPECT_EQ(read_file(installations() / "Made" / "saves" / "w" / "level.dat"), "world");
}

}  // namespace
}  // namespace fernwick::installations::registry
