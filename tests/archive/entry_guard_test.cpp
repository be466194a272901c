#include "archive/entry_guard.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::archive {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  std::string name;
  std::string relative;  ///< expected generic path; empty when refused
  Refusal refusal = Refusal::EmptyName;
};

TEST(EntryGuardTest, NamesStayBelowTheirFolderOrAreRefused) {
  const NameCase cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"./a//b.txt", "a/b.txt"},
      {"dir\\sub\\c.dll", "dir/sub/c.dll"},
      {"a/..b/c", "a/..b/c"},
      {"...", "..."},
      {"/etc/passwd", "", Refusal::AbsolutePath},
      {"\\windows\\x.dll", "", Refusal::AbsolutePath},
      {"C:\\x.dll", "", Refusal::AbsolutePath},
      {"c:x", "", Refusal::AbsolutePath},
      {"../x", "", Refusal::ParentComponent},
      {"a/../../x", "", Refusal::ParentComponent},
      {"a\\..\\x", "", Refusal::ParentComponent},
      {"a/..", "", Refusal::ParentComponent},
      {std::string("ok\0/../x", 8), "", Refusal::NulInName},
      {"", "", Refusal::EmptyName},
      {"./", "", Refusal::EmptyName},
  };
  for (const NameCase& c : cases) {
    auto checked = checked_entry_path(c.name);
    if (c.relative.empty()) {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error(), c.refusal) << c.name;
    } else {
      ASSERT_TRUE(checked) << c.name << ": " << refusal_text(checked.error());
      EXPECT_EQ(checked->generic_string(), c.relative);
    }
  }
}

TEST(EntryGuardTest, FindsAFolderLinkOnTheWayOut) {
  test::TempFolder root("guard");
  test::TempFolder outside("outside");
  fs::create_directories(root / "real" / "deeper");
  fs::create_directory_symlink(outside.path(), root / "real" / "away");

  EXPECT_FALSE(passes_through_link(root.path(), "real/deeper/file"));
  EXPECT_FALSE(passes_through_link(root.path(), "not/yet/there/file"));
  EXPECT_TRUE(passes_through_link(root.path(), "real/away/file"));
  EXPECT_TRUE(passes_through_link(root.path(), "real/away/more/file"));
  // The file's own name is no folder on the way: replacing a link there never writes through it.
  EXPECT_FALSE(passes_through_link(root.path(), "real/away"));
}

}  // namespace
}  // namespace fernwick::archive
