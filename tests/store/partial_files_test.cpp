/*
 * Checks which hidden ".part" names count as downloads left by another run, and what a sweep of a
 * mods folder then removes. The first test calls the name check directly with strings. The second
 * puts files, a folder, a link and a subfolder on disk and compares the folder before and after
 * the removal.
 */
#include "store/partial_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/files.h"

namespace fernwick::store {
namespace {

namespace fs = std::filesystem;

TEST(PartialFilesTest, OnlyTheNamesOfOtherRunsDownloadsAreLeftovers) {
  // The name comes from the running process itself, so it has the shape of a leftover yet must not
  // be taken for one.
  const std::string own = partial_file_beside(fs::path("/games/mods/a.jar")).filename().string();
  const struct {
    std::string name;
    bool leftover;
  } cases[] = {
      {own, false},                                             // this run's own
      {".a.jar.0123456789abcdef.part", true},                   // an earlier version's
      {".a.jar.0123456789abcdef-fedcba9876543210.part", true},  // another run's
      {".a b.zip.0123456789abcdef-fedcba9876543210.part", true},
      {".notes.part", false},                  // the player's
      {"a.jar.0123456789abcdef.part", false},  // not hidden
      {".a.jar.0123456789ABCDEF.part", false},
      {".a.jar.0123456789abcde.part", false},
      {".0123456789abcdef.part", false},
      {".a.jar.0123456789abcdef-fedcba987654321.part", false},
      {".a.jar.0123456789abcdef.partial", false},
      {".a.jar.0123456789abcdef.part.jar", false},
  };
  // A leftover is a dot, a file name, 16 lowercase hex digits, optionally a dash and 16 more, then
  // ".part". Fifteen digits in either group fail.
  for (const auto& c : cases) EXPECT_EQ(partial_left_by_another_run(c.name), c.leftover) << c.name;
  EXPECT_TRUE(own.starts_with(".a.jar.") && own.ends_with(".part")) << own;
  // Asking twice for the same target gives two names, so two downloads of one file do not share a
  // partial file.
  EXPECT_NE(partial_file_beside(fs::path("/games/mods/a.jar")).filename().string(), own);
}

TEST(PartialFilesTest, TheRemovalTakesLeftoversAndLeavesEverythingElse) {
  test::TempFolder temp;
  const fs::path mods = temp / "mods";
  const std::set<std::string> kept{".notes.part", "a.jar", ".mod_cache.json"};
  for (const auto& name : kept) test::write_file(mods / name, "kept");
  test::write_file(mods / partial_file_beside(mods / "b.jar").filename(), "this run's");
  test::write_file(mods / ".c.jar.0123456789abcdef.part", "left");
  test::write_file(mods / ".d.jar.0123456789abcdef-fedcba9876543210.part", "left");
  // A folder or a link of a leftover's name is nobody's download.
  fs::create_directories(mods / ".e.jar.0123456789abcdef.part");
  fs::create_symlink(mods / "a.jar", mods / ".f.jar.0123456789abcdef.part");
  test::write_file(mods / "sub" / ".g.jar.0123456789abcdef.part", "below");

  // Only the files for c.jar and d.jar count. The one below sub stays because the removal does not
  // descend.
  EXPECT_EQ(remove_partial_files(mods), 2u);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(mods)) left.insert(entry.path().filename());
  EXPECT_EQ(left.size(), kept.size() + 4);  // this run's, the folder, the link, sub
  for (const auto& name : kept) EXPECT_TRUE(left.contains(name)) << name;
  EXPECT_FALSE(left.contains(".c.jar.0123456789abcdef.part"));
  EXPECT_FALSE(left.contains(".d.jar.0123456789abcdef-fedcba9876543210.part"));
  EXPECT_TRUE(fs::exists(mods / "sub" / ".g.jar.0123456789abcdef.part"));
  // A folder that does not exist yields zero instead of an exception.
  EXPECT_EQ(remove_partial_files(temp / "missing"), 0u);
}

}  // namespace
}  // namespace fernwick::store
