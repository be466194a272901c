// Archives as other launchers export them, and hostile ones.
#include "import/archive/archive_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "import/import_fixture.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::import::archive {
namespace {

namespace fs = std::filesystem;

using fernwick::test::ZipMember;
using installations::registry::Installation;

// Writes small archives to a folder of its own and imports them into the home that ImportHomeTest
// sets up. Tests of ordinary behaviour go through the service with import() or failure(). Tests
// that need their own limits, worker count or progress callback fill an ArchiveImport and call
// import_archive directly.
class ArchiveImportTest : public test::ImportHomeTest {
 protected:
  Installation import(const fs::path& zip) {
    // This sender is never tripped; it stays in scope until the import has returned.
    cancellation::CancelSender sender;
    return service().import_archive(zip, archive_operation_id(zip), sender.token());
  }

  // Gives the message of the failed import, or "no error" when it succeeds, so that a comparison
  // with the expected message then fails with a readable text.
  std::string failure(const fs::path& zip) {
    try {
      import(zip);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  // Nothing of a failed import is left: no installation, no temporary or staging folder.
  void expect_nothing_left() {
    EXPECT_TRUE(stored().empty());
    // tree() lists folders as well as files, so even an empty folder left behind fails the
    // comparison.
    EXPECT_EQ(tree(game()), std::vector<std::string>{});
    EXPECT_EQ(tree(installations_dir()), std::vector<std::string>{});
  }

  // The import as the service makes it, on `workers` threads.
  ArchiveImport import_with(unsigned workers) {
    // The limits keep their defaults for the test to change. The game folder callback captures the
    // fixture, so the result must not outlive the test.
    ArchiveImport how;
    how.context = dependencies_.context;
    how.default_game_dir = [this] { return game(); };
    how.workers = workers;
    return how;
  }

  fs::path zip(const std::string& name, const std::vector<ZipMember>& members) {
    const fs::path path = temp_ / name;
    fernwick::test::write_zip(path, members);
    return path;
  }

  // A Prism instance whose entry names all start with `top`: "" puts it at the top of the archive,
  // "Packed/" in one folder, "a/b/" two folders deep. Other tests rely on its shape: they replace
  // the content of entry 0 (instance.cfg) and entry 1 (mmc-pack.json) by index, and one counts its
  // five entries.
  std::vector<ZipMember> prism(const std::string& top) {
    return {
        {top + "instance.cfg", "[General]\nname=Packed\n"},
        {top + "mmc-pack.json",
         R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"},{"uid":"net.fabricmc.fabric-loader","cachedVersion":"0.15.11"}]})"},
        {top + ".minecraft/mods/a.jar", "mod"},
        {top + ".minecraft/saves/World/level.dat", "level"},
        {top + ".minecraft/options.txt", "opts"}};
  }

  fernwick::test::TempFolder temp_;
};

TEST_F(ArchiveImportTest, ImportsThreeFormatsAtTheTopAndInOneFolder) {
  const std::vector<std::pair<std::string, std::vector<ZipMember>>> archives = {
      {"prism-top.zip", prism("")},
      {"prism-folder.zip", prism("Packed/")},
      {"cf.zip",
       {{"Pack/minecraftinstance.json",
         R"({"name":"CF Pack","gameVersion":"1.20.1","baseModLoader":{"name":"neoforge-47.1.79"}})"},
        {"Pack/mods/a.jar", "mod"}}},
      {"modrinth.zip",
       {{"profile.json", R"({"name":"MR","game_version":"1.20.4","loader":"fabric"})"},
        {"mods/a.jar", "mod"}}},
  };
  for (const auto& [name, members] : archives) {
    const Installation made = import(zip(name, members));
    const fs::path folder = installations_dir() / made.id;
    // The same path holds for each format: Prism's .minecraft/mods/a.jar and the plain mods/a.jar
    // of the others both end up in the installation's own mods folder.
    EXPECT_EQ(fernwick::test::read_file(folder / "mods" / "a.jar"), "mod") << name;
  }
  // The installations are stored in the order of import, so index 0 is prism-top.zip, 2 is cf.zip
  // and 3 is modrinth.zip.
  ASSERT_EQ(stored().size(), 4u);
  EXPECT_EQ(stored()[0].name, "Packed");
  EXPECT_EQ(
      fernwick::test::read_file(installations_dir() / stored()[0].id / "saves/World/level.dat"),
      "level");
  EXPECT_EQ(stored()[2].name, "CF Pack");
  EXPECT_EQ(stored()[3].version, "1.20.4");
  // The temporary folders are gone.
  for (const auto& entry : fs::directory_iterator(game()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp"));
  // The events of the four imports follow each other here: the first belongs to prism-top.zip, the
  // last to modrinth.zip.
  const auto events = progress();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().phase, instance::ImportPhase::kReading);
  EXPECT_EQ(events.back().phase, instance::ImportPhase::kDone);
}

TEST_F(ArchiveImportTest, TwoFoldersDeepIsUnsupported) {
  // The same members are accepted at the top and one folder down, so the depth alone makes the
  // format unrecognised.
  EXPECT_EQ(failure(zip("deep.zip", prism("a/b/"))), "Unsupported modpack format");
  expect_nothing_left();
}

TEST_F(ArchiveImportTest, HostileEntriesNeverLeaveTheTemporaryFolder) {
  auto members = prism("");
  members.push_back({"../evil", "x"});
  members.push_back({"/abs", "x"});
  members.push_back({"link", "/etc", ZipMember::Kind::Symlink});
  // The import has to succeed: entries like these are passed over and do not make it fail, unlike
  // an entry that breaks a limit.
  const Installation made = import(zip("hostile.zip", members));
  EXPECT_FALSE(fs::exists(game().parent_path() / "evil"));
  EXPECT_FALSE(fs::exists("/abs"));
  EXPECT_FALSE(fs::exists(installations_dir() / made.id / "link"));
}

TEST_F(ArchiveImportTest, IconsNamedByTheArchiveStayInsideIt) {
  // Pictures outside the unpacked folder that a crafted profile points at.
  write(home() / "secret.png", "secret");
  // Archives are unpacked into a temporary folder directly under game(), so from the unpacked top
  // "../beside.png" leads to this file. Both pictures exist, so a missing icon cannot be explained
  // by a missing file.
  write(game() / "beside.png", "beside");
  const std::string beside = "../beside.png";
  for (const std::string& named : {(home() / "secret.png").string(), beside}) {
    const Installation made =
        import(zip("icon.zip", {{"profile.json", R"({"name":"MR","game_version":"1.20.4",)"
                                                 R"("loader":"vanilla","icon_path":")" +
                                                     named + R"("})"},
                                {"mods/a.jar", "mod"}}));
    // The message is evaluated only when the check fails, which means the icon holds a value, so
    // an empty optional is never dereferenced.
    EXPECT_FALSE(made.icon) << named << ": " << made.icon->value;
  }
  // An icon key of the MMC family that would climb out of the icons folder.
  auto keyed = prism("");
  // Counted from the icons folder, the first ".." reaches the unpacked top and the second game(),
  // where beside.png lies.
  keyed[0].content = "[General]\nname=Keyed\niconKey=../../beside\n";
  // Makes the icons folder exist in the unpacked archive, so that the key has a real folder to
  // climb out of.
  keyed.push_back({"icons/other.txt", "x"});
  const Installation by_key = import(zip("key.zip", keyed));
  EXPECT_FALSE(by_key.icon) << by_key.icon->value;
  // One inside the archive is taken.
  const Installation inside =
      import(zip("inside.zip", {{"profile.json", R"({"name":"MR","game_version":"1.20.4",)"
                                                 R"("loader":"vanilla","icon_path":"pic.png"})"},
                                {"pic.png", "png"}}));
  ASSERT_TRUE(inside.icon);
  // The icon is kept as a data URL with the picture's bytes in it, so it does not depend on the
  // temporary folder; cG5n is Base64 for the three bytes "png".
  EXPECT_EQ(inside.icon->value, "data:image/png;base64,cG5n");
}

// Bombs are refused on the sizes the archive declares, before anything is written.
TEST_F(ArchiveImportTest, ZipBombsImportNothing) {
  struct Case {
    std::string name;
    std::vector<ZipMember> extra;
    // Only the beginning of the expected message, so that byte counts which depend on the
    // compression or on the other members can be left out.
    std::string refusal;
  };
  std::vector<ZipMember> many_small;
  // Each at the size a single entry is exempt from the ratio check, 70 MiB in all.
  for (int i = 0; i < 70; ++i)
    many_small.push_back(
        {.name = ".minecraft/config/z" + std::to_string(i), .zeros = std::uint64_t{1} << 20});
  // The first bomb is one entry of 64 MiB, 67108864 bytes. The second is 70 entries of 1 MiB,
  // 73400320 bytes; the few hundred bytes of prism() change only the last three digits, so the
  // expected text stops at 73400.
  const std::vector<Case> cases = {
      {"one.zip",
       {{.name = ".minecraft/config/bomb.txt", .zeros = std::uint64_t{64} << 20}},
       "The archive entry .minecraft/config/bomb.txt unpacks to 67108864 bytes from "},
      {"many.zip", many_small, "The archive unpacks to 73400"},
  };
  for (const auto& [name, extra, refusal] : cases) {
    auto members = prism("");
    members.insert(members.end(), extra.begin(), extra.end());
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the refusal. On a failure the import is run once more to print its message.
    EXPECT_EQ(failure(zip(name, members)).rfind(refusal, 0), 0u) << failure(zip(name, members));
    expect_nothing_left();
  }
}

TEST_F(ArchiveImportTest, AnEntryOverItsCapImportsNothing) {
  ArchiveImport how = import_with(4);
  // One byte less than the entry added below, and more than any member of prism(), so only big.txt
  // can break the cap.
  how.limits.max_entry_size = 1000;
  auto members = prism("");
  members.push_back({".minecraft/config/big.txt", std::string(1001, 'b')});
  try {
    // The temporary sender lives until the end of this full statement, so its token stays usable
    // throughout the import.
    import_archive(zip("big.zip", members), "big.zip", cancellation::CancelSender().token(), how);
    // FAIL returns from the test at once, so the check for leftovers below is reached only by way
    // of the catch.
    FAIL() << "imported";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "The archive entry .minecraft/config/big.txt unpacks to 1001 bytes, more than the "
                 "1000 allowed for one entry");
  }
  expect_nothing_left();
}

// Entries are read by their index: of two entries of one name the later one is kept, whichever
// is longer.
TEST_F(ArchiveImportTest, TwoEntriesOfOneNameKeepTheLater) {
  // prism() already holds .minecraft/mods/a.jar with "mod", so the first entry added is the second
  // of that name.
  auto members = prism("");
  members.push_back({".minecraft/mods/a.jar", "later"});
  members.push_back({".minecraft/config/c.txt", "x"});
  members.push_back({".minecraft/config/c.txt", "the longer later one"});
  const Installation made = import(zip("twice.zip", members));
  const fs::path folder = installations_dir() / made.id;
  EXPECT_EQ(fernwick::test::read_file(folder / "mods/a.jar"), "later");
  EXPECT_EQ(fernwick::test::read_file(folder / "config/c.txt"), "the longer later one");
}

TEST_F(ArchiveImportTest, TooManyEntriesImportNothing) {
  ArchiveImport how;
  how.context = dependencies_.context;
  how.default_game_dir = [this] { return game(); };
  // One fewer than the five entries of prism(); adding a member there changes the number in the
  // message.
  how.limits.max_entries = 4;
  try {
    import_archive(zip("many.zip", prism("")), "many.zip", cancellation::CancelSender().token(),
                   how);
    FAIL() << "imported";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "The archive holds 5 entries, more than the 4 an import takes");
  }
  expect_nothing_left();
}

TEST_F(ArchiveImportTest, PlainFailures) {
  EXPECT_EQ(failure(temp_.path()), "Path is not a file");
  fernwick::test::TempFolder other;
  ImportHomeTest::write(other / "not.zip", "plain text");
  // Only the prefix is compared, since the detail of the read error follows it.
  EXPECT_EQ(failure(other / "not.zip").rfind("Failed to read archive: ", 0), 0u);
  expect_nothing_left();
}

// A file that cannot be opened is not reported as a broken archive. Root opens any file it may
// read, so the test uses a kernel attribute that can only be written.
TEST_F(ArchiveImportTest, AnArchiveThatCannotBeOpenedSaysSo) {
  const fs::path write_only = "/sys/bus/pci/rescan";
  // Skips where the path is missing or is no regular file, and also where it can be opened for
  // reading after all, because the failure under test would then not occur.
  if (!fs::is_regular_file(write_only) || std::ifstream(write_only).is_open())
    GTEST_SKIP() << "no file here that exists but cannot be opened for reading";
  EXPECT_EQ(failure(write_only), "Failed to open archive: Permission denied");
  expect_nothing_left();
}

TEST_F(ArchiveImportTest, ACancelDuringExtractionLeavesNothing) {
  std::vector<ZipMember> members = prism("");
  // Enough entries that many are still waiting when the first progress report trips the sender.
  for (int i = 0; i < 200; ++i) members.push_back({".minecraft/config/f" + std::to_string(i), "x"});
  const fs::path path = zip("cancel.zip", members);
  cancellation::CancelSender sender;
  ArchiveImport how;
  how.context = dependencies_.context;
  how.default_game_dir = [this] { return game(); };
  // With a single worker the entries are unpacked one after another, so the cancel cannot arrive
  // after other workers have finished the rest.
  how.workers = 1;
  // Cancelled at the first progress report of the extraction.
  how.progress = [&](const instance::ImportProgress& p) {
    // A current of 0 is ignored, so the cancel comes once extraction has made progress and there
    // is something to remove.
    if (p.phase == instance::ImportPhase::kExtracting && p.current > 0) sender.trip();
  };
  try {
    import_archive(path, "cancel.zip", sender.token(), how);
    FAIL() << "not cancelled";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "cancelled");
  }
  expect_nothing_left();
}

// A cancel reaches the entry being unpacked: the import stops within it, not after it.
TEST_F(ArchiveImportTest, ACancelStopsTheEntryBeingUnpacked) {
  auto members = prism("");
  // 128 MiB of zeros takes long enough to write for the other thread to see the file while it is
  // still growing.
  members.push_back({.name = ".minecraft/config/large.bin", .zeros = std::uint64_t{128} << 20});
  const fs::path path = zip("large.zip", members);
  cancellation::CancelSender sender;
  ArchiveImport how = import_with(1);
  // Zeros compress so well that the ratio check would refuse the entry before any of it was
  // written.
  how.limits.max_ratio = UINT64_MAX;
  // Stays empty unless kDone is reported, which the test expects of a cancelled import too. That
  // tells "never looked" apart from "looked and the file was gone".
  std::optional<bool> large_there_at_the_end;
  how.progress = [&](const instance::ImportProgress& p) {
    if (p.phase != instance::ImportPhase::kDone) return;
    large_there_at_the_end = false;
    for (const auto& entry : fs::directory_iterator(game()))
      if (fs::exists(entry.path() / ".minecraft/config/large.bin")) large_there_at_the_end = true;
  };
  // Cancelled as soon as the large entry is being written.
  std::jthread canceller([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      // If game() cannot be opened, the error code leaves the iterator at its end and the loop
      // tries again; an exception escaping from this thread would end the process.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(game(), ec)) {
        if (fs::exists(entry.path() / ".minecraft/config/large.bin")) {
          sender.trip();
          return;
        }
      }
      std::this_thread::yield();
    }
  });
  try {
    import_archive(path, "large.zip", sender.token(), how);
    FAIL() << "not cancelled";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "cancelled");
  }
  // Stopped half-way and removed, never unpacked whole.
  ASSERT_TRUE(large_there_at_the_end.has_value());
  EXPECT_FALSE(*large_there_at_the_end);
  expect_nothing_left();
}

// A cancel that comes while the unpacked instance is brought over still leaves nothing: no
// installation and no library in the launcher's shared libraries folder.
TEST_F(ArchiveImportTest, ACancelWhileBringingOverLeavesNoLibraries) {
  auto members = prism("");
  // Replaces mmc-pack.json with one that also names com.example.core, a component described by the
  // patch file added next.
  members[1].content =
      R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.7.10"},{"uid":"com.example.core","cachedVersion":"1"}]})";
  members.push_back(
      {"patches/com.example.core.json",
       R"({"uid":"com.example.core","libraries":[{"name":"com.example:lib:1.0","MMC-hint":"local"}]})"});
  // The jar that the patch's "local" library refers to. Brought over, com.example:lib:1.0 would
  // land at libraries/com/example/lib/1.0/lib-1.0.jar, the path checked at the end.
  members.push_back({"libraries/lib-1.0.jar", "jar"});
  cancellation::CancelSender sender;
  ArchiveImport how = import_with(1);
  how.progress = [&](const instance::ImportProgress& p) {
    // Copying comes after extraction, so the archive is already unpacked when the sender is
    // tripped.
    if (p.phase == instance::ImportPhase::kCopying) sender.trip();
  };
  try {
    import_archive(zip("libs.zip", members), "libs.zip", sender.token(), how);
    FAIL() << "not cancelled";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "cancelled");
  }
  EXPECT_TRUE(stored().empty());
  // Looks for the one library file instead of requiring the whole of game() to be empty.
  EXPECT_FALSE(fs::exists(game() / "libraries/com/example/lib/1.0/lib-1.0.jar"));
  EXPECT_EQ(tree(installations_dir()), std::vector<std::string>{});
}

TEST_F(ArchiveImportTest, WhatAKilledImportLeavesGoesAtTheNextStart) {
  std::vector<ZipMember> members = prism("");
  for (int i = 0; i < 100; ++i) members.push_back({".minecraft/config/f" + std::to_string(i), "x"});
  const fs::path path = zip("killed.zip", members);
  // Someone else's folders of the same look stay.
  fs::create_directories(game() / ".tmpOther1" / "mods");
  // An import marks its temporary folder with a regular file of this name. Here the name belongs
  // to a folder, .tmpOther1 has no such entry, and .tmpfile is not a folder at all, so none of the
  // three counts as an import's.
  write(game() / ".tmpOther2" / ".fernwick-archive-import" / "x");
  write(game() / ".tmpfile");
  ArchiveImport how;
  how.context = dependencies_.context;
  how.default_game_dir = [this] { return game(); };
  how.workers = 1;
  bool killed = false;
  how.progress = [&](const instance::ImportProgress& p) {
    // Acts once, at the first report that shows extraction under way, so that the copy has
    // unpacked files in it.
    if (killed || p.phase != instance::ImportPhase::kExtracting || p.current == 0) return;
    killed = true;
    // A start-up cleanup while an import runs leaves the running one alone.
    service().remove_killed_imports();
    // What a kill at this instant leaves: the temporary folder as it stands.
    for (const auto& entry : fs::directory_iterator(game())) {
      // Finds the running import's folder by its marker file; .tmpOther2 is passed over because
      // its marker is a folder.
      if (fs::is_regular_file(entry.path() / ".fernwick-archive-import"))
        fs::copy(entry.path(), game() / ".tmpKilled", fs::copy_options::recursive);
    }
  };
  // The import runs on to its end after the cleanup in its middle; the mod file checked below
  // shows that its folder was left in place.
  const Installation made =
      import_archive(path, "killed.zip", cancellation::CancelSender().token(), how);
  ASSERT_TRUE(killed);
  EXPECT_EQ(fernwick::test::read_file(installations_dir() / made.id / "mods/a.jar"), "mod");
  // Makes sure that the copy exists with unpacked content; without it the cleanup below would have
  // nothing to remove and the test would prove nothing.
  ASSERT_TRUE(fs::exists(game() / ".tmpKilled" / "instance.cfg"));
  service().remove_killed_imports();
  // The whole tree is compared, so this shows at once that .tmpKilled is gone, that the finished
  // import left no folder of its own, and that the other entries are untouched.
  EXPECT_EQ(tree(game()),
            (std::vector<std::string>{".tmpOther1", ".tmpOther1/mods", ".tmpOther2",
                                      ".tmpOther2/.fernwick-archive-import",
                                      ".tmpOther2/.fernwick-archive-import/x", ".tmpfile"}));
}

}  // namespace
}  // namespace fernwick::import::archive
