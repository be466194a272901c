/*
 * Exercises the icons folder on real files: filling it with the built-in set, listing its
 * pictures, and adding or deleting one. The built-in set is written as a whole or not at all, and
 * the stored bytes are compared with a fresh drawing of each icon. Adding and deleting take a full
 * path but act on its last component inside the icons folder, so the tests look both at that
 * folder and at the files outside it.
 */
#include "installations/registry/icon_folder.h"

#include <set>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "installations/icons/builtin_icons.h"
#include "installations/registry/builtin_icon_files.h"
#include "support/files.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::TempFolder;
using fernwick::test::write_file;

// Gives the text of an IconError, or "(no error)" so that a call which wrongly succeeds shows up
// as a text mismatch. Other exceptions pass through and fail the test.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const IconError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(IconFolder, BuiltinIconsAreWrittenOnlyIntoAMissingFolder) {
  TempFolder tmp;
  const fs::path icons = tmp / "data" / "icons";
  write_default_icons(icons);
  EXPECT_EQ(list_installation_icons(icons).size(), 47u);
  // The folder still exists, so the second call must not bring back an icon the user deleted. Once
  // the whole folder is gone, the set is written anew.
  fs::remove(icons / "tnt.png");
  write_default_icons(icons);
  EXPECT_FALSE(fs::exists(icons / "tnt.png"));
  fs::remove_all(icons);
  write_default_icons(icons);
  EXPECT_TRUE(fs::exists(icons / "tnt.png"));
  std::set<std::string> leftovers;
  for (const auto& e : fs::directory_iterator(icons)) {
    if (e.path().filename().string().find(".tmp") != std::string::npos) leftovers.insert(e.path());
  }
  EXPECT_TRUE(leftovers.empty());
}

// The program stores the icons as drawn while it was built: every one, in order, byte for byte,
// and a first start writes exactly those bytes.
TEST(IconFolder, TheStoredIconsAreTheDrawnOnes) {
  const auto drawn = icons::builtin_icons();
  const auto stored = builtin_icon_files();
  // The loop below indexes both lists by the same number, so a difference in length has to stop
  // the test here.
  ASSERT_EQ(stored.size(), drawn.size());
  TempFolder tmp;
  write_default_icons(tmp / "icons");
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].name, drawn[i].name);
    const std::string bytes = icons::draw_builtin_icon(drawn[i]);
    // The explicit size keeps zero bytes in the string; picture data holds them, and a plain C
    // string would end at the first.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(stored[i].bytes.data()), stored[i].bytes.size()),
        bytes)
        << drawn[i].name;
    EXPECT_EQ(read_file(tmp / "icons" / std::string(drawn[i].name)), bytes) << drawn[i].name;
  }
}

// A start that died while writing left a half-filled folder beside the icons folder: the next
// one writes the whole set and leaves nothing of the old attempt behind.
TEST(IconFolder, AHalfWrittenSetOfADeadStartIsWrittenAgainWhole) {
  TempFolder tmp;
  const fs::path icons = tmp / "data" / "icons";
  // The leftover folder is the icons path with ".partial" added. Its "anvil.png" must not reach
  // the icons folder, as it would if the old folder were merely completed and renamed.
  write_file(tmp / "data" / "icons.partial" / "anvil.png", "cut");
  write_default_icons(icons);
  EXPECT_EQ(list_installation_icons(icons).size(), 47u);
  EXPECT_NE(read_file(icons / "anvil.png"), "cut");
  EXPECT_FALSE(fs::exists(tmp / "data" / "icons.partial"));
}

TEST(IconFolder, ListsPicturesInAnyLetterCase) {
  TempFolder tmp;
  // A folder that does not exist lists as empty and is no error.
  EXPECT_TRUE(list_installation_icons(tmp / "missing").empty());
  for (const char* name : {"ICON.PNG", "photo.webp", "notes.txt", "noext", "a.SvG"}) {
    write_file(tmp / "icons" / name, "x");
  }
  std::set<std::string> listed;
  for (const auto& image : list_installation_icons(tmp / "icons")) {
    EXPECT_EQ(image.type, ImageKind::kFile);
    listed.insert(fs::path(image.value).filename().string());
  }
  EXPECT_EQ(listed, (std::set<std::string>{"ICON.PNG", "photo.webp", "a.SvG"}));
}

TEST(IconFolder, AddAndDeleteUseOnlyTheFileName) {
  TempFolder tmp;
  const fs::path icons = tmp / "icons";
  write_default_icons(icons);
  write_file(tmp / "pictures" / "stone.png", "mine");
  add_installation_icon(icons, (tmp / "pictures" / "stone.png").string());
  EXPECT_EQ(read_file(icons / "stone.png"), "mine");

  // Onto itself: the icon stays whole.
  add_installation_icon(icons, (icons / "stone.png").string());
  // Source and destination are one file here, so emptying the destination before the source is
  // read would lose the picture.
  EXPECT_EQ(read_file(icons / "stone.png"), "mine");

  // Only the file name counts: the path given lies in a folder that was never made, yet the icon
  // of that name goes, while the picture it was added from stays.
  delete_installation_icon(icons, (tmp / "elsewhere" / "stone.png").string());
  EXPECT_FALSE(fs::exists(icons / "stone.png"));
  EXPECT_TRUE(fs::exists(tmp / "pictures" / "stone.png"));
  // Deleting an icon that is not there is no error.
  delete_installation_icon(icons, "/nowhere/absent.png");

  // A path ending in a slash has an empty last component and counts as having no file name, while
  // ".." is a name but leads out of the folder. The Windows path holds no forward slash, so here
  // the whole text is its file name, and it is refused.
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { add_installation_icon(icons, ""); }, "source path has no file name"},
      {[&] { add_installation_icon(icons, "/pictures/"); }, "source path has no file name"},
      {[&] { add_installation_icon(icons, "/a/.."); }, "Invalid filename"},
      {[&] { add_installation_icon(icons, "C:\\pictures\\x.png"); }, "Invalid filename"},
      {[&] { delete_installation_icon(icons, ""); }, "path has no file name"},
      {[&] { delete_installation_icon(icons, ".."); }, "Invalid filename"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.call), c.error);
  EXPECT_TRUE(fs::exists(tmp / "pictures" / "stone.png"));
  // Searching backwards from position 0 can match only at the start, so the result 0 means that
  // the text begins with this prefix; the rest is not compared.
  EXPECT_EQ(error_of([&] {
              add_installation_icon(icons, (tmp / "none.png").string());
            }).rfind("Failed to open ", 0),
            0u);
}

// A device or a folder named like a picture is refused before it is read: /dev/zero would
// never end.
TEST(IconFolder, AddRefusesWhatIsNotARegularFile) {
  TempFolder tmp;
  const fs::path icons = tmp / "icons";
  write_default_icons(icons);
  fs::create_directories(tmp / "folder.png");
  fs::create_symlink("/dev/zero", tmp / "zero.png");
  for (const char* name : {"folder.png", "zero.png"}) {
    const std::string error =
        error_of([&] { add_installation_icon(icons, (tmp / name).string()); });
    EXPECT_EQ(error, fmt::format("Failed to open {}: not a regular file", (tmp / name).string()));
    // The refusal also has to come before anything is put into the icons folder under that name.
    EXPECT_FALSE(fs::exists(icons / name)) << name;
  }
}

// The user linked a picture into the icons folder; adding another picture of that name
// replaces the link and leaves the linked picture alone.
TEST(IconFolder, AddingOverALinkedIconKeepsThePictureItNames) {
  TempFolder tmp;
  const fs::path icons = tmp / "icons";
  write_default_icons(icons);
  write_file(tmp / "pictures" / "cat.png", "linked");
  fs::create_symlink(tmp / "pictures" / "cat.png", icons / "cat.png");
  write_file(tmp / "downloads" / "cat.png", "added");
  add_installation_icon(icons, (tmp / "downloads" / "cat.png").string());
  // Writing through the link would also make the icon read "added", but it would change the user's
  // picture. Only the link's absence and the untouched original tell the two apart.
  EXPECT_FALSE(fs::is_symlink(icons / "cat.png"));
  EXPECT_EQ(read_file(icons / "cat.png"), "added");
  EXPECT_EQ(read_file(tmp / "pictures" / "cat.png"), "linked");
}

}  // namespace
}  // namespace fernwick::installations::registry
