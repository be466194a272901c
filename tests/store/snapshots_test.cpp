/*
 * Drives snapshots of a game folder through their whole life: taking, listing, restoring, pruning
 * and deleting, plus the records of pending rollbacks. Most tests build a world with a filled game
 * folder, take a snapshot, change the folder, restore, and compare path-to-hash maps from before
 * and after. Restores set current targets aside under a name ending in "fernwick-rollback" and
 * note them in a journal, so many tests also check that neither remains. The tests of interrupted
 * restores write that journal and the half-done folders by hand, then call the recovery that runs
 * at the next start.
 */
#include "store/snapshots.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/restore_journal.h"
#include "store/store_error.h"
#include "serde/json.h"
#include "store_test_support.h"

namespace fernwick::store {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using testing::StoreWorld;
using testing::tree_hashes;

// Adds a Snapshots object to the store fixture. It is built from the base's stores, which exist
// first because a base is constructed before the members of the derived struct.
struct SnapshotWorld : StoreWorld {
  Snapshots snapshots{stores, [] { return false; }};
  int sweeps_started = 0;
  // Filled in only by the test of interrupted restores, whose helpers read it when they write a
  // journal.
  std::string snapshot_id;

  SnapshotWorld() {
    // The sweep runs at once on the calling thread, so its effect on disk can be checked as soon
    // as the call that started it returns. The lambda holds this, so a world must stay where it
    // was built and not be copied or moved.
    snapshots.set_sweep_starter([this](std::function<void()> sweep) {
      ++sweeps_started;
      sweep();
    });
  }

  // The id is "inst-a" throughout, so paths, pins and journals in the tests are looked up under
  // that id. A test that needs another folder replaces game_dir in the returned request.
  SnapshotRequest request_for_a(bool include_saves = false) const {
    return {.installation_id = "inst-a",
            .game_dir = game_a,
            .version = "1.20.1",
            .version_type = "release",
            .modloader = settings::Modloader{settings::ModloaderType::kFabric, "0.15.0"},
            .reason = "modpack_update",
            .label = "1.0.0",
            .include_saves = include_saves};
  }

  /// The parts of game directory A that a snapshot covers, by path and content hash.
  std::map<std::string, std::string> state_of_a() const {
    auto state = tree_hashes(game_a);
    // Keys are paths relative to the game folder, and the slash in the prefix limits the match to
    // what lies inside that folder. Saves stay in the map even when a snapshot leaves them out, so
    // a restore that disturbed them would show up in the comparison.
    std::erase_if(state, [](const auto& e) { return e.first.starts_with("untouched/"); });
    return state;
  }

  // Covers the kinds of content the tests need: a jar directly in mods, a jar in a subfolder, a
  // file that is no jar, two more captured folders, a world, the modpack file and a folder that
  // snapshots do not cover. The contents under mods all differ, so they have three different
  // hashes.
  void fill_game_a() {
    write_file(game_a / "mods" / "sodium.jar", "sodium 1");
    write_file(game_a / "mods" / "lib" / "helper.jar", "helper");
    write_file(game_a / "mods" / "notes.txt", "notes");
    write_file(game_a / "config" / "sodium.json", "{\"a\":1}");
    write_file(game_a / "kubejs" / "startup.js", "// script");
    write_file(game_a / "saves" / "world" / "level.dat", "level");
    write_file(game_a / "untouched" / "keep.txt", "keep");
    write_file(game_a / ".fernwick-modpack.json", "{\"lock\":1}");
  }
};

TEST(SnapshotPaths, InstallationFolderNamesAreSafeAndDistinct) {
  struct Case {
    std::string id;
    std::string name;
  };
  const Case cases[] = {
      {"abc", "abc-1a47e90b"},
      {"", "-811c9dc5"},
      {"../..", "_____-"},
      {"a/b\\c", "a_b_c-"},
      {"  Мой мир (1)  ", "Мой мир (1)-"},
  };
  // The key is a cleaned form of the id, a dash and eight characters. In "../.." five characters
  // become five underscores; in the last case the outer spaces are trimmed while inner spaces,
  // brackets and Cyrillic letters stay.
  for (const auto& c : cases) {
    const auto name = installation_folder_key(c.id);
    EXPECT_TRUE(name.starts_with(c.name)) << c.id << " -> " << name;
    // Nine is the dash plus the eight characters after it. Searching from the end matters because
    // the id part may hold dashes of its own.
    EXPECT_EQ(name.size() - name.rfind('-'), 9u) << name;
    EXPECT_TRUE(is_plain_name(name)) << name;
  }
  // Both ids clean up to "a_b", so only a suffix derived from the original id can keep their
  // folders apart.
  EXPECT_NE(installation_folder_key("a/b"), installation_folder_key("a_b"));
  EXPECT_EQ(snapshot_pin_key("abc", "17"), "snapshot:abc-1a47e90b:17");
}

TEST(SnapshotPaths, CaptureListAddsFirstComponentsOnce) {
  EXPECT_EQ(snapshot_capture_list({}, false),
            (std::vector<std::string>{"mods", "config", "defaultconfigs", "kubejs", "scripts"}));
  // Only the first component of an extra path counts, so "/shaderpacks/x" adds "shaderpacks". The
  // entries "..", "./a" and the bare backslashes add nothing, "saves/w" is dropped because saves
  // were not asked for, "config/x" is already covered, and the second "options.txt" is a
  // duplicate.
  EXPECT_EQ(snapshot_capture_list({"options.txt", "/shaderpacks/x", "..", "./a", "saves/w",
                                   "config/x", "\\\\", "options.txt"},
                                  false),
            (std::vector<std::string>{"mods", "config", "defaultconfigs", "kubejs", "scripts",
                                      "options.txt", "shaderpacks"}));
  EXPECT_EQ(snapshot_capture_list({"saves/w"}, true).back(), "saves");
}

TEST(Snapshots, RestoreBringsTheTreeBackByteForByteAfterModsWereDeletedChangedAndAdded) {
  SnapshotWorld world;
  world.fill_game_a();
  const auto before = world.state_of_a();
  const auto snapshot = world.snapshots.take(world.request_for_a());
  // The manifest lists the three files found under mods, at any depth and of any type, while the
  // count of mods is only one.
  EXPECT_EQ(snapshot.mods_count, 1u);
  EXPECT_EQ(snapshot.mod_manifest.size(), 3u);
  EXPECT_TRUE(std::ranges::all_of(snapshot.mod_manifest, &ManifestEntry::stored));
  const auto store = world.stores.open(world.stores.default_root());
  // The pin holds one entry for each of the three contents. It is what ties the snapshot to its
  // blobs in the shared store, and deleting the snapshot has to drop it again.
  EXPECT_EQ(store->index().pins.at(snapshot_pin_key("inst-a", snapshot.id)).size(), 3u);

  fs::remove(world.game_a / "mods" / "sodium.jar");
  fs::remove(world.game_a / "mods" / "lib" / "helper.jar");
  write_file(world.game_a / "mods" / "lib" / "helper.jar", "helper 2");
  write_file(world.game_a / "mods" / "iris.jar", "iris");
  write_file(world.game_a / "config" / "sodium.json", "{\"a\":2}");
  write_file(world.game_a / "config" / "iris.json", "{}");
  fs::remove_all(world.game_a / "kubejs");
  fs::remove(world.game_a / ".fernwick-modpack.json");
  // The scripts folder did not exist when the snapshot was taken. Since it belongs to the default
  // capture list, the restore has to remove it again, not just put back what was saved.
  write_file(world.game_a / "scripts" / "new.zs", "new");

  const auto restored = world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {});
  EXPECT_EQ(restored, snapshot);
  EXPECT_EQ(world.state_of_a(), before);
  EXPECT_EQ(read_file(world.game_a / "untouched" / "keep.txt"), "keep");
  for (const auto& entry : fs::directory_iterator(world.game_a)) {
    EXPECT_FALSE(entry.path().string().ends_with("fernwick-rollback")) << entry.path();
  }
}

// A restore puts back the worlds the snapshot holds, each as it was, and leaves every other
// entry of saves as it is: worlds made since, a world that is a link (a snapshot never copies
// links), saves that is itself a link. A snapshot without worlds leaves saves alone.
TEST(Snapshots, ARestorePutsBackTheSnapshotsWorldsAndLeavesEveryOtherWorld) {
  struct Case {
    const char* what;
    bool include_saves;
    std::function<void(SnapshotWorld&)> before_snapshot;  // after fill_game_a
    std::function<void(SnapshotWorld&)> after_snapshot;
    std::vector<std::string> worlds;  // the snapshot's, as the listing names them
  };
  const auto saves = [](SnapshotWorld& w) { return w.game_a / "saves"; };
  // Makes the four changes a player can cause: a changed file, a new file inside a known world, a
  // deleted world and a new world. The new chunk file must vanish on restore, because a world
  // returns as a whole and is not merged.
  const auto play = [&](SnapshotWorld& w) {
    write_file(saves(w) / "world" / "level.dat", "played since");
    write_file(saves(w) / "world" / "region" / "r.1.mca", "new chunks");
    fs::remove_all(saves(w) / "Мир");
    write_file(saves(w) / "Новый мир" / "level.dat", "made since");
  };
  const Case cases[] = {
      {"worlds changed, deleted and made since, and a linked one",
       true,
       [&](SnapshotWorld& w) {
         write_file(saves(w) / "Мир" / "level.dat", "мир");
         write_file(w.base / "shared" / "Общий" / "level.dat", "shared");
         // The link sits in saves next to real worlds. It is missing from the expected listing,
         // yet must still be a link after the restore.
         fs::create_directory_symlink(w.base / "shared" / "Общий", saves(w) / "Общий");
       },
       play,
       {"world", "Мир"}},
      {"saves gone since",
       true,
       [&](SnapshotWorld& w) { write_file(saves(w) / "Мир" / "level.dat", "мир"); },
       [&](SnapshotWorld& w) { fs::remove_all(saves(w)); },
       {"world", "Мир"}},
      // Not copied into the snapshot: the worlds it leads to are left as they are.
      {"saves a link to a folder elsewhere",
       true,
       [&](SnapshotWorld& w) {
         // The real folder has to move away before a link can take its name. The write after that
         // goes through the link and lands in shared-saves.
         fs::rename(saves(w), w.base / "shared-saves");
         fs::create_directory_symlink(w.base / "shared-saves", saves(w));
         write_file(saves(w) / "Мир" / "level.dat", "мир");
       },
       play,
       {}},
      {"no saves in the snapshot", false, [](SnapshotWorld&) {}, play, {}},
      {"saves in the snapshot but no world in them",
       true,
       [&](SnapshotWorld& w) { fs::remove_all(saves(w) / "world"); },
       [&](SnapshotWorld& w) { write_file(saves(w) / "Новый мир" / "level.dat", "made since"); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SnapshotWorld world;
    world.fill_game_a();
    c.before_snapshot(world);
    // Noted before the snapshot and compared after the restore, so replacing the link with a real
    // folder would fail the test.
    const bool linked_saves = fs::is_symlink(saves(world));
    const auto snapshot = world.snapshots.take(world.request_for_a(c.include_saves));
    // The manifest names no worlds: the listing reads them from the saves copy, also where a
    // manifest of the last version names others.
    const auto manifest =
        world.snapshots.paths().snapshot_dir("inst-a", snapshot.id) / "manifest.json";
    auto written = nlohmann::json::parse(read_file(manifest));
    EXPECT_FALSE(written.contains("worlds"));
    // Plants a name that the copy does not hold. If the listing trusted this key, the next check
    // would return it in place of the real folders.
    written["worlds"] = {"a world the copy does not hold"};
    write_file(manifest, written.dump());
    const auto in_snapshot = tree_hashes(saves(world));
    EXPECT_EQ(world.snapshots.list("inst-a").at(0).worlds, c.worlds);
    c.after_snapshot(world);
    const auto played = tree_hashes(saves(world));

    world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {});
    // With no worlds in the snapshot, saves must stay exactly as played. Otherwise the state at
    // snapshot time is expected, plus the world made since. In the first case
    // "world/region/r.1.mca" goes, "Мир" comes back and "Новый мир" stays.
    auto expected = c.worlds.empty() ? played : in_snapshot;
    for (const auto& [path, hash] : played) {
      if (path.starts_with("Новый мир/")) expected[path] = hash;
    }
    EXPECT_EQ(tree_hashes(saves(world)), expected);
    EXPECT_EQ(fs::is_symlink(saves(world)), linked_saves);
    // Only the first case creates this folder. Reading through the link also shows that the
    // restore did not empty the shared world behind it.
    if (fs::exists(world.base / "shared" / "Общий")) {
      EXPECT_TRUE(fs::is_symlink(saves(world) / "Общий"));
      EXPECT_EQ(read_file(saves(world) / "Общий" / "level.dat"), "shared");
    }
    if (fs::exists(saves(world))) {
      for (const auto& entry : fs::directory_iterator(saves(world))) {
        EXPECT_FALSE(entry.path().string().ends_with("fernwick-rollback")) << entry.path();
      }
    }
  }
}

// What a restore cannot put back as asked is refused with the reason, and nothing changes: a
// world of the snapshot whose set-aside name a folder of the player's holds, and a world whose
// name a journal cannot hold.
TEST(Snapshots, ARestoreThatCannotSetAWorldAsideChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(SnapshotWorld&, const fs::path& files)> prepare;
    std::string error;
  };
  const Case cases[] = {
      {"a world of the player's named like a set-aside copy",
       [](SnapshotWorld& w, const fs::path&) {
         // This is the very name the restore would give to "world" while setting it aside.
         // Renaming over it would cost the player a folder, so the restore has to stop first.
         write_file(w.game_a / "saves" / "world.fernwick-rollback" / "level.dat", "mine");
       },
       "is in the way of the restore"},
      {"a world whose name is not UTF-8",
       [](SnapshotWorld&, const fs::path& files) {
         // Written straight into the snapshot's own copy, because the name must come from the
         // snapshot and not from the game folder. The byte 0xFF never occurs in valid UTF-8.
         write_file(files / "saves" / "bad\xff" / "level.dat", "level");
       },
       "has a name that is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SnapshotWorld world;
    world.fill_game_a();
    const auto snapshot = world.snapshots.take(world.request_for_a(true));
    // The world and the config now differ from the snapshot. A restore that began its work before
    // refusing would change one of them back, and the comparison with the state taken below would
    // fail.
    write_file(world.game_a / "saves" / "world" / "level.dat", "played since");
    write_file(world.game_a / "config" / "sodium.json", "{\"a\":2}");
    c.prepare(world, world.snapshots.paths().snapshot_dir("inst-a", snapshot.id) / "files");
    const auto before = world.state_of_a();
    try {
      world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {});
      ADD_FAILURE() << "restored";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    EXPECT_EQ(world.state_of_a(), before);
    // A refusal must leave no journal, or the next start would try to undo a restore that never
    // began.
    EXPECT_FALSE(fs::exists(world.snapshots.paths().restore_journal("inst-a")));
  }
}

// Two restores of one installation at once (a second click) take turns: neither sets aside or
// removes what the other is placing, so the folders end as the snapshot holds them.
TEST(Snapshots, TwoRestoresAtOnceTakeTurns) {
  SnapshotWorld world;
  world.fill_game_a();
  // Three hundred files give each restore enough to copy that the two threads are likely to
  // overlap.
  for (int i = 0; i < 300; ++i) {
    write_file(world.game_a / "config" / fmt::format("c{}.json", i), std::string(2000, 'c'));
  }
  const auto before = world.state_of_a();
  const auto snapshot = world.snapshots.take(world.request_for_a());
  for (int round = 0; round < 5; ++round) {
    // Changed again in each round, so that the threads always have a difference to restore.
    write_file(world.game_a / "config" / "sodium.json", "{\"a\":2}");
    std::vector<std::string> failures;
    std::mutex failures_mutex;
    std::vector<std::thread> clicks;
    for (int click = 0; click < 2; ++click) {
      // The exception has to be caught inside the thread, since one that leaves a thread's
      // function ends the whole program. Both threads may add to the list, hence the mutex; after
      // the joins it is read without one.
      clicks.emplace_back([&] {
        try {
          world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {});
        } catch (const std::exception& e) {
          std::lock_guard lock(failures_mutex);
          failures.emplace_back(e.what());
        }
      });
    }
    for (auto& click : clicks) click.join();
    EXPECT_EQ(failures, std::vector<std::string>{}) << round;
    EXPECT_EQ(world.state_of_a(), before) << round;
    for (const auto& entry : fs::directory_iterator(world.game_a)) {
      EXPECT_FALSE(entry.path().string().ends_with("fernwick-rollback")) << entry.path();
    }
  }
}

TEST(Snapshots, ADamagedBlobIsNeverPlaced) {
  SnapshotWorld world;
  write_file(world.game_a / "mods" / "a.jar", "good bytes");
  const auto snapshot = world.snapshots.take(world.request_for_a());
  const auto sha1 = snapshot.mod_manifest.at(0).sha1;
  const auto store = world.stores.open(world.stores.default_root());
  const auto blob = store->blob_path(Domain::kMods, sha1);
  fs::remove(blob);
  // The blob keeps its path, which is derived from the expected hash, but its bytes no longer
  // match. A restore that went by the file's existence alone would place them.
  write_file(blob, "rotten bytes");
  // The current file still holds the content: it is used instead of the blob.
  EXPECT_NO_THROW(world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {}));
  EXPECT_EQ(read_file(world.game_a / "mods" / "a.jar"), "good bytes");
  // Without it, nothing holds the content and nothing is touched.
  fs::remove(world.game_a / "mods" / "a.jar");
  // With a.jar gone and b.jar added, a failed restore must leave exactly one file in mods. Had the
  // folder been cleared before the sources were checked, b.jar would be missing.
  write_file(world.game_a / "mods" / "b.jar", "b");
  try {
    world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {});
    ADD_FAILURE() << "restored from a damaged blob";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), "No source holds mods/a.jar (" + sha1 + ")");
  }
  EXPECT_EQ(tree_hashes(world.game_a / "mods").size(), 1u);
  // Another installation's copy with the right content serves as well.
  write_file(world.game_b / "mods" / "a.jar", "good bytes");
  // The last argument names other game folders to search for content by hash. After this success
  // b.jar is gone, since the snapshot does not list it.
  world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {world.game_b});
  EXPECT_EQ(read_file(world.game_a / "mods" / "a.jar"), "good bytes");
  EXPECT_FALSE(fs::exists(world.game_a / "mods" / "b.jar"));
}

TEST(Snapshots, HostileManifestsAndIdsChangeNothingOutsideOrInside) {
  SnapshotWorld world;
  world.fill_game_a();
  write_file(world.base / "victim" / "precious.txt", "precious");
  write_file(world.base / "instances" / "outside.jar", "outside");
  const auto snapshot = world.snapshots.take(world.request_for_a());
  const auto dir = world.snapshots.paths().snapshot_dir("inst-a", snapshot.id);
  const auto original = read_file(dir / "manifest.json");
  const auto good = serde::from_json<Snapshot>(original);
  // Hashes the whole instances folder, so a file written or removed beside the game folder is
  // noticed as well as one inside it.
  const auto everything = [&] { return tree_hashes(world.base / "instances"); };
  const auto victim = tree_hashes(world.base / "victim");
  const auto before = everything();

  std::vector<std::pair<std::string, Snapshot>> hostile;
  // Each variant starts as a copy of the valid manifest and changes one thing, so a refusal can be
  // traced to that change. Here the id inside the manifest no longer matches the folder it lies
  // in.
  auto other_id = good;
  other_id.id = "999";
  hostile.emplace_back("another snapshot's id", other_id);
  auto other_installation = good;
  other_installation.installation_id = "inst-b";
  hostile.emplace_back("another installation", other_installation);
  auto climbing_capture = good;
  climbing_capture.captured.push_back("../../victim");
  hostile.emplace_back("captured path upward", climbing_capture);
  auto dot_capture = good;
  dot_capture.captured = {".."};
  hostile.emplace_back("captured ..", dot_capture);
  auto climbing_mod = good;
  climbing_mod.mod_manifest.push_back(
      {.path = "../outside.jar", .sha1 = "", .size = 1, .mtime_ms = 0, .stored = false});
  hostile.emplace_back("mod path upward", climbing_mod);
  // Joining a folder with an absolute path in std::filesystem drops the folder, so such an entry
  // would point straight at the victim folder unless it is refused.
  auto absolute_mod = good;
  absolute_mod.mod_manifest.push_back(
      {.path = (world.base / "victim" / "x.jar").string(), .size = 1, .stored = false});
  hostile.emplace_back("absolute mod path", absolute_mod);
  // Blob paths are built from the hash, so a hash with slashes and dots could lead out of the
  // store.
  auto hash_path = good;
  hash_path.mod_manifest.at(0).sha1 = "../../../../victim/precious.txt";
  hostile.emplace_back("hash as a path", hash_path);

  for (const auto& [what, manifest] : hostile) {
    write_file(dir / "manifest.json", serde::to_json(manifest));
    EXPECT_THROW(world.snapshots.restore_files("inst-a", world.game_a, snapshot.id, {}), StoreError)
        << what;
    EXPECT_EQ(everything(), before) << what;
    EXPECT_EQ(tree_hashes(world.base / "victim"), victim) << what;
  }
  // The valid manifest goes back first, so that the refusals below come from the ids alone.
  write_file(dir / "manifest.json", original);

  // Covers the empty id, dot names, both kinds of separator, a drive prefix and an absolute path.
  // They must be refused with an error, unlike a well-formed id that has no snapshot, which remove
  // ignores.
  for (const std::string id : {"", ".", "..", "a/b", "..\\x", "C:x", "/abs"}) {
    try {
      world.snapshots.remove("inst-a", id);
      ADD_FAILURE() << "removed " << id;
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), "Invalid filename") << id;
    }
    EXPECT_THROW(world.snapshots.restore_files("inst-a", world.game_a, id, {}), StoreError) << id;
  }
  EXPECT_TRUE(fs::exists(dir / "manifest.json"));
  EXPECT_EQ(everything(), before);
}

// The disk as a launcher killed half-way through a restore leaves it, made by hand: the next
// start puts every target back as it was, or finishes a restore whose targets were all placed.
TEST(Snapshots, ARestoreCutShortIsUndoneOrFinishedAtTheNextStart) {
  struct Case {
    const char* what;
    std::function<void(SnapshotWorld&, const fs::path& files)> cut_short;
    bool finished;  // the snapshot's state afterwards, else the state before the restore
  };
  // Does what a restore does first to a target: renames it to its set-aside name. The returned
  // entry, with true for set aside, tells the recovery that an original is waiting to be moved
  // back.
  const auto aside = [](SnapshotWorld& w, const std::string& name) {
    fs::rename(w.game_a / name, set_aside_path(w.game_a / name));
    return RestoreTarget{name, true};
  };
  // The placed flag decides the direction of the recovery: false undoes the restore, true finishes
  // it.
  const auto journal = [](SnapshotWorld& w, bool placed, std::vector<RestoreTarget> targets) {
    write_restore_journal(w.snapshots.paths().restore_journal("inst-a"),
                          {"inst-a", w.snapshot_id, placed, std::move(targets)});
  };
  const Case cases[] = {
      {"killed while copying a world back",
       [&](SnapshotWorld& w, const fs::path& files) {
         const auto config = aside(w, "config");
         fs::copy(files / "config", w.game_a / "config", fs::copy_options::recursive);
         const auto world = aside(w, world_target("world"));
         write_file(w.game_a / "saves" / "world" / "level.dat", "half");
         journal(w, false, {config, world});
       },
       false},
      {"an earlier version killed while copying the whole saves back",
       [&](SnapshotWorld& w, const fs::path& files) {
         // Here saves is one single target, not one target for each world. Undoing it must bring
         // back the whole folder, including the world made after the snapshot.
         const auto config = aside(w, "config");
         fs::copy(files / "config", w.game_a / "config", fs::copy_options::recursive);
         const auto saves = aside(w, "saves");
         write_file(w.game_a / "saves" / "world" / "level.dat", "half");
         journal(w, false, {config, saves});
       },
       false},
      {"killed before the first rename",
       [&](SnapshotWorld& w, const fs::path&) {
         // The journal already says config was set aside, but no set-aside copy exists. The
         // recovery must keep the config it finds; deleting it to make room would lose the only
         // copy.
         journal(w, false, {{"config", true}});
       },
       false},
      {"killed while filling a folder that was not there",
       [&](SnapshotWorld& w, const fs::path&) {
         write_file(w.game_a / "kubejs" / "startup.js", "// half");
         // False means that nothing stood there before, so undoing the restore means deleting the
         // half-filled folder.
         journal(w, false, {{"kubejs", false}});
       },
       false},
      {"left without a journal by an earlier version",
       [&](SnapshotWorld& w, const fs::path&) {
         // With no journal to go by, the set-aside name alone has to show that saves was being
         // replaced. The returned entry is not needed here.
         aside(w, "saves");
         write_file(w.game_a / "saves" / "world" / "level.dat", "half");
       },
       false},
      {"killed after every target was placed",
       [&](SnapshotWorld& w, const fs::path&) {
         // Rebuilds the moment between placing the last target and cleaning up. The old state is
         // copied first, a full restore runs, and then the old folders are moved from the copy to
         // the set-aside names they would still have.
         const auto keep = w.base / "before";
         fs::copy(w.game_a, keep, fs::copy_options::recursive);
         w.snapshots.restore_files("inst-a", w.game_a, w.snapshot_id, {});
         std::vector<RestoreTarget> targets;
         for (const std::string name : {"config", "saves/world", "mods"}) {
           fs::rename(keep / name, set_aside_path(w.game_a / name));
           targets.push_back({name, true});
         }
         targets.push_back({"kubejs", false});
         // The finished state is compared with the snapshot, which holds this file, so finishing
         // must write it back as well as remove the set-aside copies.
         fs::remove(w.game_a / ".fernwick-modpack.json");
         journal(w, true, targets);
       },
       true},
  };
  for (const auto& c : cases) {
    SnapshotWorld world;
    world.fill_game_a();
    world.snapshot_id = world.snapshots.take(world.request_for_a(true)).id;
    auto snapshot_state = world.state_of_a();
    write_file(world.game_a / "saves" / "world" / "level.dat", "played since");
    // Made after the snapshot: whatever happens to the restore, it stays.
    write_file(world.game_a / "saves" / "new world" / "level.dat", "new");
    // The world is newer than the snapshot and must survive a finished restore too, so its hash is
    // added to the expected state.
    snapshot_state["saves/new world/level.dat"] =
        world.state_of_a().at("saves/new world/level.dat");
    write_file(world.game_a / "config" / "sodium.json", "{\"a\":2}");
    write_file(world.game_a / "mods" / "iris.jar", "iris");
    fs::remove_all(world.game_a / "kubejs");
    // Taken before cut_short runs, so it is the state an undone restore has to reach, without
    // kubejs and with iris.jar.
    const auto current_state = world.state_of_a();
    c.cut_short(world, world.snapshots.paths().snapshot_dir("inst-a", world.snapshot_id) / "files");

    std::vector<std::string> recorded;
    // The second installation has no journal and must cause no report. The callback is expected
    // once for a finished restore and not at all for an undone one.
    world.snapshots.finish_interrupted_restores(
        {{"inst-a", world.game_a}, {"inst-b", world.game_b}}, [&](const Snapshot& manifest) {
          recorded.push_back(manifest.installation_id + "@" + manifest.id);
        });
    EXPECT_EQ(world.state_of_a(), c.finished ? snapshot_state : current_state) << c.what;
    EXPECT_EQ(recorded, c.finished ? std::vector<std::string>{"inst-a@" + world.snapshot_id}
                                   : std::vector<std::string>{})
        << c.what;
    for (const auto& entry : fs::directory_iterator(world.game_a)) {
      EXPECT_FALSE(entry.path().string().ends_with("fernwick-rollback")) << c.what << entry.path();
    }
    EXPECT_FALSE(fs::exists(world.snapshots.paths().restore_journal("inst-a"))) << c.what;
    // The next restore starts from a clean folder and brings the snapshot back.
    world.snapshots.restore_files("inst-a", world.game_a, world.snapshot_id, {});
    EXPECT_EQ(world.state_of_a(), snapshot_state) << c.what;
  }
}

// A journal is a file of the data folder like any other: one that names anything but a plain
// name in the game folder (or in its saves) is kept aside unused, and nothing outside is touched.
TEST(Snapshots, AHostileRestoreJournalTouchesNothing) {
  SnapshotWorld world;
  world.fill_game_a();
  write_file(world.base / "victim" / "precious.txt", "precious");
  const auto before = world.state_of_a();
  const auto file = world.snapshots.paths().restore_journal("inst-a");
  // Undoing a target that was not set aside deletes it, so the first two texts would delete the
  // victim folder if their names were followed. The third carries a path as its snapshot id, and
  // the last is not JSON.
  for (
      const std::string& text :
      {std::string(
           R"({"installation_id":"inst-a","snapshot_id":"1","placed":false,"targets":[{"name":"../../victim","set_aside":false}]})"),
       std::string(
           R"({"installation_id":"inst-a","snapshot_id":"1","placed":false,"targets":[{"name":"saves/../../victim","set_aside":false}]})"),
       std::string(
           R"({"installation_id":"inst-a","snapshot_id":"../x","placed":true,"targets":[]})"),
       std::string("{not json")}) {
    write_file(file, text);
    world.snapshots.finish_interrupted_restores({{"inst-a", world.game_a}},
                                                [](const Snapshot&) { ADD_FAILURE(); });
    // The journal must leave its place even when it is refused, or each later start would meet it
    // again.
    EXPECT_FALSE(fs::exists(file)) << text;
    EXPECT_EQ(read_file(world.base / "victim" / "precious.txt"), "precious") << text;
    EXPECT_EQ(world.state_of_a(), before) << text;
  }
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    kept += entry.path().filename().string().starts_with("restoring.json.corrupt-") ? 1 : 0;
  }
  // One kept copy for each of the four texts, so a later copy must not overwrite an earlier one.
  EXPECT_EQ(kept, 4u);
}

TEST(Snapshots, ARestoreThatFailsHalfWayPutsEverythingBackAndLeavesNoJournal) {
  SnapshotWorld world;
  // A game folder so deep that a long path the snapshot holds cannot be made in it: the copy of
  // saves fails after config and kubejs were restored.
  auto game = world.base / "deep";
  while (game.string().size() < 3000) game /= std::string(200, 'g');
  write_file(game / "config" / "a.json", "{}");
  write_file(game / "kubejs" / "startup.js", "// script");
  write_file(game / "saves" / "world" / "level.dat", "level");
  auto request = world.request_for_a(true);
  request.game_dir = game;
  const auto snapshot = world.snapshots.take(request);
  auto long_path = world.snapshots.paths().snapshot_dir("inst-a", snapshot.id) / "files" / "saves";
  // Five names of 230 characters with their slashes add 1155. Below a game folder of at least 3000
  // characters plus "/saves" that makes 4161 or more, past the 4096 that Linux allows for a path,
  // while each single name stays within the 255 limit.
  for (int i = 0; i < 5; ++i) long_path /= std::string(230, 'p');
  write_file(long_path, "x");
  write_file(game / "config" / "a.json", "{\"changed\":1}");
  // With kubejs gone, the restore creates it anew. Rolling back must then delete it, whereas
  // config has to be moved back from its set-aside copy.
  fs::remove_all(game / "kubejs");
  write_file(game / "saves" / "world" / "level.dat", "played since");
  const auto current = tree_hashes(game);

  std::vector<std::string> recorded;
  // The callback receives the manifest of a completed restore, so here it must not run.
  EXPECT_THROW(world.snapshots.restore_files("inst-a", game, snapshot.id, {},
                                             [&](const Snapshot& m) { recorded.push_back(m.id); }),
               StoreError);
  EXPECT_EQ(tree_hashes(game), current);
  EXPECT_FALSE(fs::exists(game / "kubejs"));
  EXPECT_TRUE(recorded.empty());
  EXPECT_FALSE(fs::exists(world.snapshots.paths().restore_journal("inst-a")));
  for (const auto& entry : fs::directory_iterator(game)) {
    EXPECT_FALSE(entry.path().string().ends_with("fernwick-rollback")) << entry.path();
  }
}

TEST(Snapshots, AFailedSnapshotLeavesNoFolderAndNoPin) {
  SnapshotWorld world;
  write_file(world.game_a / "mods" / "a.jar", "a");
  // A configuration path that fits the system's path limit where it is, but not below the
  // snapshot's deeper folder: its copy fails.
  auto deep = world.game_a / "config";
  while (deep.string().size() < 4000) deep /= std::string(200, 'd');
  // Fills the path up to a total of 4081 characters: a parent of 3900, for example, gets a slash
  // and a name of 180.
  deep = deep.parent_path() / std::string(4080 - deep.parent_path().string().size(), 'f');
  write_file(deep, "x");
  try {
    world.snapshots.take(world.request_for_a());
    ADD_FAILURE() << "the snapshot was taken";
  } catch (const StoreError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Failed to back up config: ")) << e.what();
  }
  // The installation's folder itself may remain, but nothing of the failed snapshot may be left in
  // it.
  EXPECT_TRUE(fs::is_empty(world.snapshots.paths().installation_dir("inst-a")));
  const auto store = world.stores.open(world.stores.default_root());
  // A pin without a snapshot would keep blobs that nothing can use or release any more.
  EXPECT_TRUE(store->index().pins.empty());
}

TEST(Snapshots, DeletingDropsThePinAndSweeps) {
  SnapshotWorld world;
  write_file(world.game_a / "mods" / "a.jar", "a");
  const auto snapshot = world.snapshots.take(world.request_for_a());
  // The id is well formed but unknown, so the call returns quietly and starts no sweep.
  world.snapshots.remove("inst-a", "12345");  // no such snapshot: nothing happens
  EXPECT_EQ(world.sweeps_started, 0);
  world.snapshots.remove("inst-a", snapshot.id);
  EXPECT_FALSE(fs::exists(world.snapshots.paths().snapshot_dir("inst-a", snapshot.id)));
  EXPECT_EQ(world.sweeps_started, 1);
  // Reads the index from disk, not through an open store, to show that the dropped pin was really
  // saved.
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_TRUE(on_disk.pins.empty());
  EXPECT_TRUE(world.snapshots.list("inst-a").empty());
}

TEST(Snapshots, PruningKeepsTheThreeNewestAndTheOneARollbackNeeds) {
  struct Case {
    std::optional<std::string> protected_id;
    std::vector<std::string> survivors;
  };
  // The protected snapshot does not count towards the three. With 10 protected, 50, 40 and 30 stay
  // as the newest and 10 is kept besides. With 40 protected, the three newest others are 50, 30
  // and 20, so four survive. An unknown id such as 77 protects nothing.
  const Case cases[] = {
      {std::nullopt, {"50", "40", "30"}},
      {"10", {"50", "40", "30", "10"}},
      {"40", {"50", "40", "30", "20"}},
      {"77", {"50", "40", "30"}},
  };
  for (const auto& c : cases) {
    SnapshotWorld world;
    // The creation time equals the id, so the order by age can be read from the ids.
    for (const std::string id : {"10", "20", "30", "40", "50"}) {
      write_file(world.snapshots.paths().snapshot_dir("inst-a", id) / "manifest.json",
                 R"({"id":")" + id + R"(","installation_id":"inst-a","created_at":)" + id +
                     R"(,"reason":"modpack_update","version":"1","version_type":"release"})");
    }
    // Required keys such as created_at are missing. The snapshot therefore does not appear in the
    // listing, and only the check on its folder can show that it was kept.
    write_file(world.snapshots.paths().snapshot_dir("inst-a", "60") / "manifest.json",
               R"({"id":"60","installation_id":"inst-a"})");  // unreadable: never pruned
    if (c.protected_id) {
      // The pending record is how prune learns which snapshot a rollback still needs.
      world.snapshots.record_pending({.installation_id = "inst-a",
                                      .installation_name = "A",
                                      .snapshot_id = *c.protected_id,
                                      .modpack_name = "Pack",
                                      .applied_at = 5});
    }
    world.snapshots.prune("inst-a");
    std::vector<std::string> ids;
    for (const auto& s : world.snapshots.list("inst-a")) ids.push_back(s.id);
    EXPECT_EQ(ids, c.survivors) << c.protected_id.value_or("none");
    EXPECT_TRUE(fs::exists(world.snapshots.paths().snapshot_dir("inst-a", "60")));
  }
}

TEST(PendingRollbacks, AreWrittenIndentedReadBackAndListedNewestFirst) {
  SnapshotWorld world;
  world.snapshots.record_pending({.installation_id = "a",
                                  .installation_name = "A",
                                  .snapshot_id = "1",
                                  .modpack_name = "P",
                                  .applied_at = 5});
  // Compares the exact text: two spaces of indentation, a fixed order of keys, and null written
  // out for values that are not set.
  EXPECT_EQ(read_file(world.snapshots.paths().pending_file("a")),
            "{\n  \"installation_id\": \"a\",\n  \"installation_name\": \"A\",\n"
            "  \"snapshot_id\": \"1\",\n  \"modpack_name\": \"P\",\n  \"from_version\": null,\n"
            "  \"to_version\": null,\n  \"applied_at\": 5,\n  \"crashed_at\": null,\n"
            "  \"failure\": null\n}");
  world.snapshots.record_pending({.installation_id = "b",
                                  .installation_name = "B",
                                  .snapshot_id = "2",
                                  .modpack_name = "P",
                                  .applied_at = 9,
                                  .crashed_at = 10,
                                  .failure = "line 1\nline 2"});
  // An array where an object is expected. This record is skipped, as is "d", which has no file,
  // and the other two are still returned.
  write_file(world.snapshots.paths().pending_file("c"), R"([{"installation_id":"c"}])");
  const auto records = world.snapshots.pending_rollbacks({"a", "b", "c", "d"});
  ASSERT_EQ(records.size(), 2u);
  // Applied at 9, so it comes before the record applied at 5, although it was asked for second.
  EXPECT_EQ(records[0].installation_id, "b");
  EXPECT_EQ(records[0].failure, "line 1\nline 2");
  EXPECT_EQ(records[1].installation_id, "a");
  world.snapshots.clear_pending("a");
  // Clearing a record that does not exist must not throw.
  world.snapshots.clear_pending("never");
  EXPECT_FALSE(world.snapshots.read_pending("a"));
}

// A manifest holds its fourteen keys; one of the last version, which also named its worlds,
// reads. The listing shows the page the worlds after them.
TEST(Snapshots, ManifestsRoundTripWithAllTheirKeys) {
  // Unknown keys, here "extra" and "worlds", are dropped on reading. Absent optional keys take
  // their defaults and are written out in full.
  const auto read = serde::from_json<Snapshot>(
      R"({"id":"1","installation_id":"i","created_at":3,"reason":"modpack_reinstall","version":"1.21","version_type":"release","extra":true,"worlds":["World"]})");
  EXPECT_EQ(
      serde::to_json(read),
      R"({"id":"1","installation_id":"i","created_at":3,"reason":"modpack_reinstall","label":null,"version":"1.21","version_type":"release","modloader":null,"linked_modpack":null,"includes_saves":false,"size_bytes":0,"mods_count":0,"captured":[],"mod_manifest":[]})");
  EXPECT_EQ(
      serde::to_json(ListedSnapshot{read, {"World"}}),
      R"({"id":"1","installation_id":"i","created_at":3,"reason":"modpack_reinstall","label":null,"version":"1.21","version_type":"release","modloader":null,"linked_modpack":null,"includes_saves":false,"size_bytes":0,"mods_count":0,"captured":[],"mod_manifest":[],"worlds":["World"]})");
  // A repeated key is an error; taking the first or the last silently would make the snapshot's id
  // ambiguous.
  EXPECT_THROW(
      serde::from_json<Snapshot>(
          R"({"id":"1","id":"2","installation_id":"i","created_at":3,"reason":"r","version":"v","version_type":"t"})"),
      serde::Error);
  const std::string entry_without_sha1 =
      R"({"id":"1","installation_id":"i","created_at":3,"reason":"r","version":"v","version_type":"t","mod_manifest":[{"path":"a.jar","size":1,"mtime_ms":2,"stored":false}]})";
  EXPECT_EQ(serde::from_json<Snapshot>(entry_without_sha1).mod_manifest.at(0).sha1, "");
  // The same text is read more strictly as a RebuiltManifest: there a missing sha1 is an error,
  // while a Snapshot reads it as an empty string.
  EXPECT_THROW(serde::from_json<RebuiltManifest>(entry_without_sha1), serde::Error);
  // The installation's own records are written with their keys in their order, however the
  // file holds them.
  const auto linked = serde::from_json<Snapshot>(
      R"({"id":"1","installation_id":"i","created_at":3,"reason":"r","version":"v","version_type":"t","modloader":{"version":"0.15.0","type":"Fabric"},"linked_modpack":{"name":"Pack","project_id":"p","source":"modrinth","version_id":"v1","version_number":"1.0"}})");
  // The input has version before type, yet the output starts with type.
  EXPECT_EQ(serde::to_json(linked.modloader), R"({"type":"Fabric","version":"0.15.0"})");
  EXPECT_EQ(
      serde::to_json(linked.linked_modpack),
      R"({"source":"modrinth","project_id":"p","version_id":"v1","name":"Pack","author":null,"icon_url":null,"website_url":null,"version_number":"1.0"})");
}

}  // namespace
}  // namespace fernwick::store
