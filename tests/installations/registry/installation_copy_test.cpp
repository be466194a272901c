/*
 * Copies installations through the service and checks the new record, the files on disk and the
 * events together. A copy takes over the game files but not the worlds, gets a name and a folder
 * id of its own, and is announced once it is complete. The other tests make the copy meet a
 * foreign folder, an overlapping source or a removal in mid-copy, and look for traces left behind.
 */
#include "service_fixture.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::write_file;
using test::error_of;
using Event = std::pair<std::string, std::string>;

class InstallationCopyTest : public test::ServiceTest {};

TEST_F(InstallationCopyTest, CopiesGameFilesButNotWorldsAndAnnouncesOnceComplete) {
  load({"Vanilla"});
  const fs::path source = installations() / "Vanilla";
  write_file(source / "mods" / "a.jar", "mod");
  write_file(source / "config" / "c.toml", "cfg");
  write_file(source / "saves" / "w1" / "level.dat", "world");
  write_file(source / "options.txt", "opts");
  write_file(source / ".fernwick-modpack.json", "{}");
  Installation src = *service_.find("Vanilla");
  // These values differ from a fresh record so that the copy has to choose: play time and the
  // favourite mark start over, while the modpack link goes along.
  src.played_time = 99;
  src.favourite = true;
  src.linked_modpack = LinkedModpack{"modrinth", "p", "v", "Pack", {}, {}, {}, {}};
  service_.update(src);

  const Installation copy = service_.copy("Vanilla", std::nullopt);
  EXPECT_EQ(copy.name, "Vanilla (copy)");
  EXPECT_EQ(copy.id, "Vanilla (copy)");
  EXPECT_EQ(copy.played_time, 0u);
  EXPECT_FALSE(copy.favourite);
  EXPECT_EQ(copy.linked_modpack, src.linked_modpack);
  // The counts describe what the copy holds: the one jar came over, and the world "w1" did not.
  EXPECT_EQ(copy.mods_count, 1u);
  EXPECT_EQ(copy.worlds_count, 0u);
  const fs::path target = installations() / copy.id;
  EXPECT_EQ(read_file(target / "mods" / "a.jar"), "mod");
  EXPECT_EQ(read_file(target / "config" / "c.toml"), "cfg");
  EXPECT_EQ(read_file(target / "options.txt"), "opts");
  EXPECT_EQ(read_file(target / ".fernwick-modpack.json"), "{}");
  EXPECT_FALSE(fs::exists(target / "saves" / "w1"));
  // The whole list is compared, so there is one event and no other. Its payload is the id as a
  // JSON string, hence the inner quotes.
  EXPECT_EQ(events_, (std::vector<Event>{{"installation:created", "\"Vanilla (copy)\""}}));
  EXPECT_EQ(*service_.find(copy.id), copy);

  // A blank name counts as none, so the default "Vanilla (copy)" comes up again; that id is taken,
  // which makes it "Vanilla (copy) (1)". Spaces around a real name are trimmed.
  const Installation second = service_.copy("Vanilla", "   ");
  EXPECT_EQ(second.id, "Vanilla (copy) (1)");
  EXPECT_EQ(service_.copy("Vanilla", " Mine ").name, "Mine");
}

TEST_F(InstallationCopyTest, AStrayFolderIsNeverTakenOver) {
  load({"A"});
  write_file(installations() / "A (copy)" / "keep.txt", "mine");
  const Installation copy = service_.copy("A", std::nullopt);
  // The folder belongs to no installation, yet its being on disk is enough to make the id count as
  // taken.
  EXPECT_EQ(copy.id, "A (copy) (1)");
  EXPECT_EQ(read_file(installations() / "A (copy)" / "keep.txt"), "mine");
}

TEST_F(InstallationCopyTest, AFailedCopyLeavesNothingAndSendsNothing) {
  load({});
  Installation odd = named("odd");
  odd.game_directory = installations().string();  // holds the copy's own folder
  service_.create(odd);
  // Drops whatever came before, so that the list shows only what the failed copy sends.
  events_.clear();
  const std::string error =
      error_of([&] { service_.copy(service_.snapshot()->installations[0].id, {}); });
  EXPECT_EQ(error.rfind("Source and destination overlap: ", 0), 0u) << error;
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ids().size(), 1u);
  for (const auto& entry : fs::directory_iterator(installations())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".copy-")) << entry.path();
  }
  EXPECT_EQ(error_of([&] { service_.copy("missing", {}); }), "installations.copy.notFound");
}

// A removal that comes while the copy is under way leaves no copy of the removed installation
// (which would hold whatever part of its files was copied before they went).
TEST_F(InstallationCopyTest, ARemovalDuringTheCopyLeavesNoCopy) {
  load({"Vanilla"});
  write_file(installations() / "Vanilla" / "mods" / "a.jar", "mod");
  // Removing from this callback puts the removal inside the running copy without a second thread.
  // The copy then reports the same error as for an id that never existed.
  on_installations_dir_ = [this] { service_.remove("Vanilla"); };
  EXPECT_EQ(error_of([&] { service_.copy("Vanilla", {}); }), "installations.copy.notFound");
  EXPECT_TRUE(ids().empty());
  EXPECT_TRUE(events_.empty());
  // Neither the source, nor the copy, nor a half-filled working folder may remain.
  EXPECT_TRUE(fs::is_empty(installations()));
}

}  // namespace
}  // namespace fernwick::installations::registry
