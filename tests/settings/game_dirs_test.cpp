#include "settings/game_dirs.h"

#include <gtest/gtest.h>

#include "settings/minecraft_settings.h"
#include "support/temp_home.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {
namespace {
namespace fs = std::filesystem;

struct DirCase {
  std::optional<std::string> configured;
  bool falls_back;
};

// The built-in folders are made where they are found, so the case runs in a home of its own.
class GameDirsTest : public test::TempHomeTest {};

TEST_F(GameDirsTest, ConfiguredPathOrBuiltInFolderAndEmptyCountsAsUnset) {
  const util::file::DataDirs& dirs = util::file::data_dirs();
  ASSERT_EQ(dirs.game_dir, home() / ".minecraft");
  const DirCase cases[] = {
      {std::nullopt, true},
      {"", true},  // never a folder relative to the working directory
      {"/games/mc", false},
      {"D:\\Games", false},
  };
  for (const auto& c : cases) {
    MinecraftSettings s;
    s.default_game_path = c.configured;
    s.icons_path = c.configured;
    s.default_installations_path = c.configured;
    const fs::path own = c.configured.value_or("");
    EXPECT_EQ(default_game_dir(s), c.falls_back ? dirs.game_dir : own);
    EXPECT_EQ(icons_dir(s), c.falls_back ? dirs.data_dir / "icons" : own);
    EXPECT_EQ(default_installations_dir(s), c.falls_back ? dirs.data_dir / "installations" : own);
  }
}

}  // namespace
}  // namespace fernwick::settings
