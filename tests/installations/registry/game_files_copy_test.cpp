#include "installations/registry/game_files_copy.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/linked_world.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::TempFolder;
using fernwick::test::world_and_link_listed;
using fernwick::test::write_file;

// Another launcher's saves hold a world and a link to it beside it (a player who named it
// twice). Whatever name sorts first and whichever the folder lists first, the copy brings the
// world under its own name, once; and a link to a world elsewhere in that launcher comes over
// under the link's name.
TEST(GameFilesCopy, AWorldReachedByItsNameAndByALinkComesOverUnderItsOwnName) {
  struct Case {
    const char* link_prefix;  // "А" sorts before "Мир", "Я" after
    bool link_listed_first;
  };
  for (const Case& c : {Case{"А-ссылка-", true}, Case{"А-ссылка-", false}, Case{"Я-ссылка-", true},
                        Case{"Я-ссылка-", false}}) {
    const TempFolder temp;
    const fs::path root = temp / "Other";
    const fs::path game = root / "instances" / "a" / ".minecraft";
    const auto link =
        world_and_link_listed(game / "saves", "Мир", c.link_prefix, c.link_listed_first);
    write_file(root / "shared" / "Остров" / "level.dat", "island");
    fs::create_directory_symlink(root / "shared" / "Остров", game / "saves" / "Остров-ссылка");
    SCOPED_TRACE(link + (c.link_listed_first ? ", listed first" : ", listed last"));

    const fs::path target = temp / "made";
    fs::create_directories(target);
    EXPECT_EQ(copy_game_files(game, target, GameFilesCopy{.links_within = {root}}), 0u);
    const auto level = [&](const std::string& name) {
      const auto file = target / "saves" / name / "level.dat";
      return fs::exists(file) ? read_file(file) : "no world " + name;
    };
    EXPECT_EQ(level("Мир"), "level of Мир");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "saves" / link)));
    EXPECT_EQ(level("Остров-ссылка"), "island");
  }
}

}  // namespace
}  // namespace fernwick::installations::registry
