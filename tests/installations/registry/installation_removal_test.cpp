/*
 * Removes installations through the service and checks the record list, the selection, the events
 * and the disk after each case. A folder under the installations folder goes with its record,
 * while a game directory set elsewhere stays and is reported as kept. Where the folder cannot be
 * shown to belong to that one installation, the removal is refused and has to leave records and
 * files as they were.
 */
#include "service_fixture.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::write_file;
using test::error_of;
using Event = std::pair<std::string, std::string>;

class InstallationRemovalTest : public test::ServiceTest {
 protected:
  // Appends an installation with its own game directory, as the page may set it.
  void add_with_dir(const std::string& name, const fs::path& dir) {
    Installation i = named(name);
    i.game_directory = dir.string();
    service_.create(i);
  }
};

TEST_F(InstallationRemovalTest, RemovesTheFolderAndMovesTheSelection) {
  load({"a", "b"}, "a");
  write_file(installations() / "a" / "mods" / "x.jar", "");
  const RemovedInstallation result = service_.remove("a");
  // The flag tells whether the files were left in place because the game directory is the user's
  // own; false goes with a folder under installations.
  EXPECT_EQ(result, (RemovedInstallation{false, (installations() / "a").string()}));
  EXPECT_FALSE(fs::exists(installations() / "a"));
  EXPECT_EQ(ids(), (std::vector<std::string>{"b"}));
  // The removed installation was the selected one, so the selection passes to "b" and is
  // announced.
  EXPECT_EQ(service_.snapshot()->current_installation, "b");
  EXPECT_EQ(events_, (std::vector<Event>{{"installation:current", R"("b")"}}));
  EXPECT_EQ(forgotten_, (std::vector<std::string>{"a"}));
  for (const auto& entry : fs::directory_iterator(installations())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".removing-"));
  }
  service_.remove("b");
  // With no installation left to select, the selection becomes the empty id.
  EXPECT_EQ(service_.snapshot()->current_installation, "");
}

TEST_F(InstallationRemovalTest, OwnFoldersAndMissingFoldersStay) {
  load({"gone"});
  add_with_dir("own", root_ / "elsewhere");
  write_file(root_ / "elsewhere" / "keep.txt", "x");
  // The id is made by the service, so the test reads it from the end of the list. It must be a
  // single component although the game directory is a full path.
  const std::string own_id = ids().back();
  EXPECT_EQ(own_id.find('/'), std::string::npos);
  EXPECT_EQ(service_.remove(own_id), (RemovedInstallation{true, (root_ / "elsewhere").string()}));
  EXPECT_TRUE(fs::exists(root_ / "elsewhere" / "keep.txt"));
  // This test writes no files for "gone"; the record still goes, and the path is reported without
  // an error.
  EXPECT_EQ(service_.remove("gone"),
            (RemovedInstallation{false, (installations() / "gone").string()}));
  EXPECT_TRUE(ids().empty());
}

TEST_F(InstallationRemovalTest, RefusalsChangeNothing) {
  // Ids as an older installations.json may hold them, and folders that are not the
  // installation's alone.
  load({"a/b", "..", "shared", "game"});
  write_file(installations() / "a" / "b" / "f", "x");
  write_file(root_ / "installations" / "shared" / "f", "x");
  // Two installations now use one folder, so removing "shared" would take the files of "twin" with
  // it.
  add_with_dir("twin", installations() / "shared");
  write_file(root_ / ".minecraft" / "options.txt", "x");
  fs::create_directories(installations());
  // This folder is a link to .minecraft, so deleting through it would destroy the main game
  // folder.
  fs::create_symlink(root_ / ".minecraft", installations() / "game");
  // Being busy is checked before the folder: "a/b" is refused for that reason first, and for its
  // nested path once it is no longer busy.
  busy_ = "a/b";
  const std::size_t before = ids().size();
  const struct {
    std::string id;
    std::string error;
  } cases[] = {
      {"a/b", "Installation a/b is busy"},
      {"nope", "Installation nope not found"},
      {"..", (installations() / "..").string() + " is not an installation folder"},
      {"shared", (installations() / "shared").string() + " is not an installation folder"},
      {"game", (installations() / "game").string() + " is not an installation folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of([&] { service_.remove(c.id); }), c.error);
  busy_ = "(none)";
  EXPECT_EQ(error_of([&] { service_.remove("a/b"); }),
            (installations() / "a/b").string() + " is not an installation folder");
  EXPECT_EQ(ids().size(), before);
  EXPECT_TRUE(fs::exists(installations() / "a" / "b" / "f"));
  EXPECT_TRUE(fs::exists(installations() / "shared" / "f"));
  EXPECT_TRUE(fs::exists(root_ / ".minecraft" / "options.txt"));
  // A refused removal must not reach the step that records an id here, as a completed one does.
  EXPECT_TRUE(forgotten_.empty());
}

}  // namespace
}  // namespace fernwick::installations::registry
