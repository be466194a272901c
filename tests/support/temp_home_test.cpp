/*
 * Follows the environment through a whole cycle: replaced while a home lives, replaced again by a
 * nested one, then restored step by step. A second test checks that the fixture hands its test a
 * home with an empty state folder.
 */
#include "support/temp_home.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace fernwick::test {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TempHome, PointsHomeAndXdgFoldersIntoAFreshFolderAndRestoresThem) {
  auto home_before = env("HOME");
  ::unsetenv("XDG_STATE_HOME");
  // Kept outside the block, since the folder's removal is checked after the home is gone.
  std::filesystem::path root;
  {
    TempHome home;
    root = home.path();
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(env("HOME"), root.string());
    EXPECT_EQ(env("XDG_STATE_HOME"), home.state_dir().string());
    EXPECT_EQ(env("XDG_RUNTIME_DIR"), home.runtime_dir().string());
    EXPECT_TRUE(std::filesystem::is_directory(home.runtime_dir()));
    EXPECT_EQ(
        std::filesystem::status(home.runtime_dir()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
    {
      TempHome inner;
      EXPECT_NE(inner.path(), root);
      EXPECT_EQ(env("HOME"), inner.path().string());
    }
    // The inner home restores the value it found, the outer folder, not the original one.
    EXPECT_EQ(env("HOME"), root.string());
  }
  EXPECT_FALSE(std::filesystem::exists(root));
  EXPECT_EQ(env("HOME"), home_before);
  // Unset before the block, so it must be absent again, not empty.
  EXPECT_FALSE(env("XDG_STATE_HOME").has_value());
}

class TempHomeFixture : public TempHomeTest {};

TEST_F(TempHomeFixture, GivesEachTestItsHome) {
  EXPECT_EQ(env("HOME"), home().string());
  EXPECT_TRUE(std::filesystem::is_empty(home() / ".local" / "state"));
}

}  // namespace
}  // namespace fernwick::test
