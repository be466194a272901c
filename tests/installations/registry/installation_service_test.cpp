/*
 * These tests drive the installation service over a temporary folder and compare what it stores,
 * what it writes to disk and what it reports. A test normally calls `load` first, because the
 * service refuses most changes, or keeps nothing of them, until it holds a list. Results are then
 * read back through `find` and `ids`, while `events_` and `saves_` collect what the service sent
 * out through its context. Refusals are compared by their exact text through `error_of`, which
 * gives "(no error)" when nothing was thrown, so accepted and refused values can share one table.
 */
#include "installations/registry/installation_service.h"

#include "service_fixture.h"

namespace fernwick::installations::registry {
namespace {

namespace fs = std::filesystem;
using fernwick::test::write_file;
using test::error_of;
using Event = std::pair<std::string, std::string>;

class InstallationServiceTest : public test::ServiceTest {};

// The cases share one service and run in order, so an id depends on the rows before it. The second
// "Survival" finds the trimmed first one and becomes "Survival (1)". The blank name gives
// "installation (1)" because ".." already took "installation". In "../../outside" the slashes turn
// into underscores and the leading dots go, which leaves "_.._outside".
TEST_F(InstallationServiceTest, CreateGivesEachInstallationItsOwnSafeFolder) {
  load({});
  const struct {
    std::string name;
    std::string id;
  } cases[] = {
      {"  Survival  ", "Survival"},
      {"Survival", "Survival (1)"},
      {"Survival", "Survival (2)"},
      {"", "1.21.4"},
      {"a:b", "ab"},
      {"..", "installation"},
      {"../../outside", "_.._outside"},
      {"/", "_"},
      {"   ", "installation (1)"},
      {std::string("x\0y", 3), "x_y"},
      {"CON", "CON_"},
      {".store", "store"},
  };
  // The id doubles as the folder name, so the same expected text is checked in the record and on
  // disk.
  for (const auto& c : cases) {
    const Installation stored = service_.create(named(c.name));
    EXPECT_EQ(stored.id, c.id) << c.name;
    EXPECT_EQ(stored.version_type, "Release");
    EXPECT_TRUE(fs::is_directory(installations() / c.id / "mods")) << c.name;
    EXPECT_TRUE(fs::is_regular_file(installations() / c.id / "servers.dat")) << c.name;
  }
  EXPECT_FALSE(fs::exists(root_ / "outside"));
  // Only the id carries the number; two installations may show the same name.
  EXPECT_EQ(service_.find("Survival (1)")->name, "Survival");
  EXPECT_EQ(events_.size(), std::size(cases));
  // The payload is JSON text, so the quotes around the id belong to it.
  EXPECT_EQ(events_.front(), (Event{"installation:created", R"("Survival")"}));
  EXPECT_EQ(saves_.size(), std::size(cases));
  // Only the folders of the installations were made.
  std::size_t folders = 0;
  // The iterator also returns hidden entries, so a leftover working folder would raise the count
  // above one per case.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installations())) ++folders;
  EXPECT_EQ(folders, std::size(cases));
}

// A folder of its own is an absolute path: a relative one would be made in whatever folder the
// launcher runs in. An empty text is no folder of its own.
TEST_F(InstallationServiceTest, OwnFoldersAreAbsoluteOrNone) {
  load({"a"});
  const std::string outside = (root_ / "elsewhere").string();
  // The first two rows are accepted and the rest refused. The loop relies on the accepted rows
  // setting both folders, since it dereferences them without a check.
  const struct {
    std::optional<std::string> game_directory;
    std::optional<std::string> launch_directory;
    std::string error;
  } cases[] = {
      {"", "", "(no error)"},
      {outside, outside, "(no error)"},
      {"relative/game", std::nullopt,
       "game_directory: the folder must be given as an absolute path"},
      {std::nullopt, ".", "launch_directory: the folder must be given as an absolute path"},
      {outside + std::string("\0x", 2), std::nullopt, "game_directory: path contains a NUL byte"},
  };
  for (const auto& c : cases) {
    const std::string shown =
        c.game_directory.value_or("none") + " " + c.launch_directory.value_or("none");
    Installation created = named("N");
    created.game_directory = c.game_directory;
    created.launch_directory = c.launch_directory;
    // Taken before `create`, so that a refused row can show that the list did not grow.
    const std::size_t before = ids().size();
    EXPECT_EQ(error_of([&] { service_.create(created); }), c.error) << shown;
    // The same folders go through `update` as well, because both ways into the list must apply the
    // same rule with the same message.
    Installation edited = *service_.find("a");
    edited.game_directory = c.game_directory;
    edited.launch_directory = c.launch_directory;
    EXPECT_EQ(error_of([&] { service_.update(edited); }), c.error) << shown;
    if (c.error != "(no error)") {
      EXPECT_EQ(ids().size(), before) << shown;
      // "a" has no folder of its own here, because each accepted row takes its folders away again
      // at the end of the loop. A refused update must leave it that way.
      EXPECT_EQ(service_.find("a")->game_directory, std::nullopt) << shown;
      continue;
    }
    // `create` appends, so the last id is the installation just made. It and the edited "a" must
    // hold the same folders.
    for (const Installation& stored : {*service_.find(ids().back()), *service_.find("a")}) {
      const bool own = !c.game_directory->empty();
      EXPECT_EQ(stored.game_directory, own ? c.game_directory : std::nullopt) << shown;
      EXPECT_EQ(stored.launch_directory, own ? c.launch_directory : std::nullopt) << shown;
    }
    // The content folders go into the installation's own game folder when it has one, and
    // otherwise under its id in the installations folder.
    EXPECT_TRUE(fs::is_directory(c.game_directory->empty() ? installations() / ids().back() / "mods"
                                                           : fs::path(outside) / "mods"))
        << shown;
    // Puts "a" back to no folders, which the refused rows further down expect to find.
    edited.game_directory.reset();
    edited.launch_directory.reset();
    service_.update(edited);
  }
}

// The system would cut a Java path, an argument or a command at a NUL byte and run another
// program, or other arguments, than the ones shown.
TEST_F(InstallationServiceTest, AValueThatBecomesACommandHoldingANulIsRefused) {
  load({"a"});
  using Slot = std::optional<std::string>& (*)(Installation&);
  // Each slot returns a reference to the field, so one loop can both write the value under test
  // and read the stored one. The lambdas capture nothing, which lets them convert to the plain
  // function pointer type.
  const Slot java_path = [](Installation & i) -> auto& { return i.java_settings.java_path; };
  const Slot java_args = [](Installation & i) -> auto& { return i.java_settings.java_args; };
  const Slot start = [](Installation & i) -> auto& { return i.other_settings.start_command; };
  const Slot wrapper = [](Installation & i) -> auto& { return i.other_settings.wrapper_command; };
  const Slot stop = [](Installation & i) -> auto& { return i.other_settings.stop_command; };
  // The NUL is added as a separate character, since a string built from a plain literal would end
  // at it.
  const std::string nul_inside = std::string("echo a") + '\0' + "; rm -rf ~";
  // Explicit lengths keep the NUL in the texts: "gamemoderun" has 11 characters, so a length of 12
  // includes the one at its end, and that is refused too. A bare "java" is accepted, so a Java
  // path need not be absolute as the folders must.
  const struct {
    Slot slot;
    std::string text;
    std::string error;
  } cases[] = {
      {java_path, "java", "(no error)"},
      {java_path, "/opt/jdk/bin/java", "(no error)"},
      {java_path, std::string("/opt/jdk/bin/java\0-evil", 22),
       "java_path: path contains a NUL byte"},
      {java_args, "-Xmx2G -Da=b", "(no error)"},
      {java_args, std::string("-Xmx2G") + '\0' + " -javaagent:x.jar",
       "java_args: text contains a NUL byte"},
      {start, "echo start > \"$INST_DIR/started\"", "(no error)"},
      {start, "", "(no error)"},
      {start, nul_inside, "start_command: text contains a NUL byte"},
      {wrapper, "gamemoderun", "(no error)"},
      {wrapper, std::string("gamemoderun\0", 12), "wrapper_command: text contains a NUL byte"},
      {stop, "echo stop", "(no error)"},
      {stop, nul_inside, "stop_command: text contains a NUL byte"},
  };
  for (const auto& c : cases) {
    Installation created = named("J");
    c.slot(created) = c.text;
    const std::size_t before = ids().size();
    EXPECT_EQ(error_of([&] { service_.create(created); }), c.error) << c.text;
    // Starts from the stored record, so values accepted in earlier rows are still in it and only
    // one slot changes.
    Installation edited = *service_.find("a");
    c.slot(edited) = c.text;
    EXPECT_EQ(error_of([&] { service_.update(edited); }), c.error) << c.text;
    Installation stored = *service_.find("a");
    if (c.error == "(no error)") {
      EXPECT_EQ(c.slot(stored), c.text);
      continue;
    }
    EXPECT_EQ(ids().size(), before);
    // After a refusal the field keeps its last accepted value. For the refused Java path that is
    // "/opt/jdk/bin/java" from the row before, so the check looks for the NUL and not for an empty
    // field.
    EXPECT_EQ(c.slot(stored).value_or("").find('\0'), std::string::npos);
  }
}

// Without a loaded list `create` still answers with a completed record, named after its version
// here, but it sends no event and makes no folder.
TEST_F(InstallationServiceTest, CreateBeforeLoadStoresNothing) {
  const Installation answered = service_.create(named("", "24w10a"));
  EXPECT_EQ(answered.name, "24w10a");
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(fs::exists(installations()));
}

// Loaded records start with all counts at 0, so the first listing counts the files. Of the four
// entries in "mods" exactly two count, and of the two entries in "saves" one is a world. Both
// installations are counted in that listing, yet it saves once.
TEST_F(InstallationServiceTest, ListCountsOnlyUncountedInstallationsAndSavesOnce) {
  load({"a", "b"});
  write_file(installations() / "a" / "mods" / "x.jar", "");
  write_file(installations() / "a" / "mods" / "y.jar.disabled", "");
  write_file(installations() / "a" / "mods" / "z.JAR", "");
  fs::create_directories(installations() / "a" / "mods" / "d.jar");
  write_file(installations() / "a" / "resourcepacks" / "p.zip", "");
  write_file(installations() / "a" / "saves" / "w1" / "level.dat", "");
  write_file(installations() / "a" / "saves" / "not-a-world.txt", "");
  const auto listed = service_.list();
  EXPECT_EQ(listed[0].mods_count, 2u);
  EXPECT_EQ(listed[0].resource_packs_count, 1u);
  EXPECT_EQ(listed[0].worlds_count, 1u);
  EXPECT_EQ(saves_.size(), 1u);
  // "a" already has counts, so the new jar stays unseen by the next listing.
  write_file(installations() / "a" / "mods" / "more.jar", "");
  EXPECT_EQ(service_.list()[0].mods_count, 2u) << "stored counts are kept";
  // "b" has no folders: it is counted again at every listing, and a listing that counted is
  // saved even when every count stayed 0.
  EXPECT_EQ(saves_.size(), 2u);
}

TEST_F(InstallationServiceTest, SelectionSwapAndUpdateRefuseWhatTheyCannotDo) {
  EXPECT_EQ(error_of([&] { service_.swap(0, 0); }), "Installations config not initialized");
  load({"a", "b"}, "a");
  // Choosing the installation that is already current changes nothing, so there is neither an
  // event nor a save.
  service_.set_current("a");
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(saves_.empty());
  service_.set_current("b");
  EXPECT_EQ(events_, (std::vector<Event>{{"installation:current", R"("b")"}}));
  EXPECT_EQ(error_of([&] { service_.set_current("nope"); }), "Installation not found");
  EXPECT_EQ(service_.snapshot()->current_installation, "b");

  // Indexes start at 0, so with two installations 2 is the first one out of range. The order must
  // be untouched after the refusal.
  EXPECT_EQ(error_of([&] { service_.swap(0, 2); }), "Installation index 2 is out of range");
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
  service_.swap(1, 0);
  EXPECT_EQ(ids(), (std::vector<std::string>{"b", "a"}));

  Installation edited = *service_.find("a");
  edited.version = "24w10a";
  // This value is overwritten: `update` works the type out from the version, and "24w10a" gives
  // "Snapshot".
  edited.version_type = "release";
  service_.update(edited);
  EXPECT_EQ(service_.find("a")->version_type, "Snapshot");
  // `update` looks the record up by id, and an unknown id is refused instead of being added as a
  // new installation.
  edited.id = "ghost";
  EXPECT_EQ(error_of([&] { service_.update(edited); }), "Installation not found");
  EXPECT_EQ(ids(), (std::vector<std::string>{"b", "a"}));
}

// The current id names no installation in the list, so the answer is built from the latest
// release. It is only returned: the list still holds just "a".
TEST_F(InstallationServiceTest, CurrentFallsBackToTheLatestReleaseOrSaysWhyNot) {
  load({"a"}, "gone");
  const Installation fallback = service_.current();
  EXPECT_EQ(fallback.id, "1.21.4");
  EXPECT_EQ(ids(), (std::vector<std::string>{"a"}));
  latest_.reset();
  EXPECT_EQ(error_of([&] { service_.current(); }), "Version repository not initialized");
  EXPECT_FALSE(fs::exists(installations() / "1.21.4")) << "building the default makes nothing";
}

// `modify` stores what the callback leaves in the record, where `update` would replace the version
// type. It saves once for the change, and an unknown id is refused.
TEST_F(InstallationServiceTest, ModifyChangesTheRecordAsGivenAndSaves) {
  EXPECT_EQ(error_of([&] { service_.modify("a", [](Installation&) {}); }),
            "Installations config not initialized");
  load({"a"});
  const Installation changed = service_.modify("a", [](Installation& installation) {
    installation.version = "24w10a";
    installation.version_type = "release";  // kept, not worked out from the version
  });
  EXPECT_EQ(changed.version_type, "release");
  EXPECT_EQ(service_.find("a")->version_type, "release");
  EXPECT_EQ(saves_.size(), 1u);
  EXPECT_EQ(error_of([&] { service_.modify("x", [](Installation&) {}); }),
            "Installation not found");
}

TEST_F(InstallationServiceTest, ContentCountsAndModpackUpdates) {
  load({"a"});
  service_.set_content_count("a", "mods", 7);
  // The kind is matched by exact case, so this count is dropped and 7 stays. The call saves all
  // the same, which gives two saves.
  service_.set_content_count("a", "Mods", 9);
  EXPECT_EQ(service_.find("a")->mods_count, 7u);
  EXPECT_EQ(saves_.size(), 2u);
  // The version type follows the new version here too. "a" was not linked to a modpack, and this
  // call does not create a link from the version id and number it is given.
  const Installation moved = service_.update_for_modpack("a", "24w10a", "v2", "2.0",
                                                         Modloader{ModloaderType::kFabric, "0.16"});
  EXPECT_EQ(moved.version_type, "Snapshot");
  EXPECT_FALSE(moved.linked_modpack);
  EXPECT_EQ(error_of([&] { service_.update_for_modpack("x", "1", "v", {}, {}); }),
            "Installation not found");
}

}  // namespace
}  // namespace fernwick::installations::registry
