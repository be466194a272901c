// The content folders, the shared content store and the snapshots of the built launcher,
// headless in a temporary home, through the page bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "store/content_stores.h"
#include "store/file_facts.h"
#include "store/snapshots.h"
#include "support/files.h"
#include "support/immutable_flag.h"
#include "support/installation_json.h"
#include "support/launcher_process.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads HOME at each call instead of keeping it, because the folder differs between tests and
// these helpers must follow it.
fs::path home() { return fs::path(std::getenv("HOME")); }
fs::path data_dir() { return home() / ".fernwick"; }
fs::path game_dir() { return home() / "games" / "pack"; }

// Takes a fingerprint of a folder: each regular file's path, relative to the folder and with
// forward slashes, mapped to its SHA-1, for example `mods/lib/core.jar`. Two results are equal
// only if the same files exist with the same hashes, so one comparison catches missing, changed
// and extra files. Empty directories, permissions and times don't count.
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> hashes;
  // A folder that doesn't exist gives an empty map; without this check the iterator would throw.
  if (!fs::exists(folder)) return hashes;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) {
      // A file that can't be hashed is recorded as `?`, so it still shows up in the comparison
      // instead of dropping out of it.
      hashes[e.path().lexically_relative(folder).generic_string()] =
          store::sha1_of_file(e.path()).value_or("?");
    }
  }
  return hashes;
}

// Prepares the disk but starts no launcher: each test does that itself, after it has altered
// files, manifests or the store as it needs. `before_` is the state a successful restore has to
// bring back.
class ContentE2eTest : public ::testing::Test {
 protected:
  // One installation with its own game directory, mods, configuration and a snapshot taken
  // through the store before the launcher starts (the launcher then holds the store's lock).
  void SetUp() override {
    write_file(data_dir() / "installations.json",
               one_installation_file("pack", "1.20.1", game_dir().string()).dump());
    write_file(game_dir() / "mods" / "sodium.jar", "sodium 0.5");
    write_file(game_dir() / "mods" / "lib" / "core.jar", "core");
    write_file(game_dir() / "config" / "sodium.json", "{\"a\":1}");
    // Taken once all the game files are written and before the snapshot, so it describes the very
    // content the snapshot captures.
    before_ = tree(game_dir());
    // A local, so the store is closed when SetUp returns and a launcher started by the test can
    // take the lock. It is declared before `snapshots`, which is built on it, and so is destroyed
    // after it.
    store::ContentStores stores(data_dir());
    store::Snapshots snapshots(stores, [] { return false; });
    snapshot_id_ = snapshots
                       .take({.installation_id = "pack",
                              .game_dir = game_dir(),
                              .version = "1.20.1",
                              .version_type = "release",
                              .linked_modpack = store::LinkedModpack{.source = "modrinth",
                                                                     .project_id = "p1",
                                                                     .version_id = "v1",
                                                                     .name = "The Pack",
                                                                     .version_number = "1.0"},
                              .reason = "modpack_update"})
                       .id;
    snapshot_dir_ = snapshots.paths().snapshot_dir("pack", snapshot_id_);
  }

  // Polls until the launcher reports that it has started, so that work done at start is over
  // before a test looks at the disk. A failed assertion ends this helper only, not the test that
  // called it.
  static void wait_started(const BridgeClient& client) {
    ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                           "launcher:start"));
  }

  // As a member it exists before SetUp runs, so the first use of `data_dir()` already sees the
  // temporary home. Being declared first, it is also destroyed after the other members.
  TempHome home_;
  std::map<std::string, std::string> before_;
  std::string snapshot_id_;
  fs::path snapshot_dir_;
};

// Covers the ways a game directory can drift from its snapshot in one go: `sodium.jar` is gone,
// `core.jar` has other content, `iris.jar` is new and a configuration value differs.
TEST_F(ContentE2eTest, ASnapshotRestoresByteForByteAfterModsWereDeletedChangedAndAdded) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto listing = client.call("list_installation_snapshots", R"({"id":"pack"})").body;
  const auto listed = json::parse(listing);
  // Fatal, because the checks below index the first element.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("id"), snapshot_id_);
  EXPECT_TRUE(listed[0].at("mod_manifest")[0].at("stored").get<bool>());
  // The link as its record writes it.
  EXPECT_NE(
      listing.find(
          R"("linked_modpack":{"source":"modrinth","project_id":"p1","version_id":"v1","name":"The Pack","author":null,"icon_url":null,"website_url":null,"version_number":"1.0"})"),
      std::string::npos)
      << listing;

  fs::remove(game_dir() / "mods" / "sodium.jar");
  // Removed before it is rewritten, so the new text goes into a new file. Writing into an existing
  // file would also change any other name hard-linked to it.
  fs::remove(game_dir() / "mods" / "lib" / "core.jar");
  write_file(game_dir() / "mods" / "lib" / "core.jar", "core 2");
  write_file(game_dir() / "mods" / "iris.jar", "iris");
  write_file(game_dir() / "config" / "sodium.json", "{\"a\":2}");

  const auto restored = client.call("restore_installation_snapshot",
                                    json{{"id", "pack"}, {"snapshotId", snapshot_id_}}.dump());
  ASSERT_EQ(restored.status, 200u) << restored.body;
  // The installation as its record writes it, with the version type the snapshot recorded (no
  // version list here could work one out).
  EXPECT_TRUE(restored.body.starts_with(
      R"({"id":"pack","name":"pack","version":"1.20.1","version_type":"release",)"))
      << restored.body;
  // `iris.jar` isn't in `before_`, so equality demands that the restore delete what was added as
  // well as bring back what was lost.
  EXPECT_EQ(tree(game_dir()), before_);

  const auto mods = json::parse(client.call("get_installation_mods", R"({"id":"pack"})").body);
  ASSERT_EQ(mods.size(), 1u);  // files in sub-folders are not listed
  EXPECT_EQ(mods[0].at("filename"), "sodium.jar");
}

// The manifest is altered before the launcher starts, so the launcher meets it as a file already
// on disk. The calls that follow pass path-like values as snapshot ids and as mod file names.
TEST_F(ContentE2eTest, HostileManifestsAndNamesChangeNothingOutsideTheGameDirectory) {
  write_file(home() / "victim" / "precious.txt", "precious");
  auto manifest = json::parse(read_file(snapshot_dir_ / "manifest.json"));
  // Counted from the game directory, `games/pack` in the home, two steps up reach the home and so
  // the `victim` folder.
  manifest["captured"] = json::array({"../../victim"});
  // Counted from the `mods` folder, one level deeper, the same file takes three steps up.
  manifest["mod_manifest"].push_back({{"path", "../../../victim/precious.txt"},
                                      {"sha1", ""},
                                      {"size", 1},
                                      {"mtime_ms", 0},
                                      {"stored", false}});
  write_file(snapshot_dir_ / "manifest.json", manifest.dump());
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto refused = client.call("restore_installation_snapshot",
                                   json{{"id", "pack"}, {"snapshotId", snapshot_id_}}.dump());
  // The error body is a JSON string, hence the leading quote in the expected text. Only the start
  // is compared, as the rest gives the particular reason.
  EXPECT_TRUE(refused.body.starts_with("\"Snapshot manifest invalid: ")) << refused.body;
  // The first two ids climb out of the folder that holds the installation's snapshots; the empty
  // one, joined to a path, would name that folder itself.
  for (const std::string id : {"..", "../pack", ""}) {
    const auto answer = client.call("delete_installation_snapshot",
                                    json{{"id", "pack"}, {"snapshotId", id}}.dump());
    EXPECT_EQ(answer.body, "\"Invalid filename\"") << id;
  }
  // `lib/core.jar` does exist inside `mods`, so its refusal shows that a name with a folder part
  // is turned down for its form, not because the file is missing.
  for (const std::string name : {"../../victim/precious.txt", "..", "lib/core.jar"}) {
    EXPECT_EQ(client.call("delete_mod", json{{"id", "pack"}, {"filename", name}}.dump()).body,
              "\"Invalid filename\"")
        << name;
    EXPECT_EQ(client.call("toggle_mod", json{{"id", "pack"}, {"filename", name}}.dump()).body,
              "\"Invalid filename\"")
        << name;
  }
  // The answers alone don't prove that nothing was touched, so the outside file, the game
  // directory and the snapshot's manifest are each checked on disk.
  EXPECT_EQ(read_file(home() / "victim" / "precious.txt"), "precious");
  EXPECT_EQ(tree(game_dir()), before_);
  EXPECT_TRUE(fs::exists(snapshot_dir_ / "manifest.json"));
}

TEST_F(ContentE2eTest, AddsAreLinkedTogglesKeepTheFileAndTheSweepFreesOnlyUnpinnedOldBlobs) {
  write_file(home() / "downloads" / "lithium.jar", "lithium");
  // A blob an earlier run left behind that nothing references, an hour old.
  const std::string loose(40, 'c');
  // Blobs lie in a folder named after the first two characters of their hash, so a name of forty
  // `c` characters, the length of a SHA-1 in hex, belongs under `cc`.
  const auto loose_path = data_dir() / "installations" / ".store" / "mods" / "cc" / loose;
  write_file(loose_path, "loose");
  // Back-dated so that the sweep sees an old leftover and not a blob that has just been written.
  fs::last_write_time(loose_path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto added = client.call(
      "add_mod_files",
      json{{"id", "pack"}, {"paths", {(home() / "downloads" / "lithium.jar").string()}}}.dump());
  EXPECT_EQ(added.body, "null");
  // Two links are the name in `mods` and the blob in the store; a plain copy would have a count of
  // one.
  EXPECT_EQ(fs::hard_link_count(game_dir() / "mods" / "lithium.jar"), 2u);
  // The answer is the file's new name as a JSON string, which the page needs for its next call on
  // that file.
  EXPECT_EQ(client.call("toggle_mod", R"({"id":"pack","filename":"lithium.jar"})").body,
            R"("lithium.jar.disabled")");
  EXPECT_EQ(read_file(game_dir() / "mods" / "lithium.jar.disabled"), "lithium");

  const auto swept = json::parse(client.call("sweep_resource_store").body);
  // The five bytes are the length of `loose`, the only blob that neither a pin nor an installation
  // holds. The toggled `lithium.jar.disabled` is still linked, so its blob must not be counted.
  EXPECT_EQ(swept, (json{{"reaped", 1}, {"reclaimed_bytes", 5}, {"uris_pruned", 0}}));
  EXPECT_FALSE(fs::exists(loose_path));
  // The snapshot's pinned blobs and the linked ones stay.
  const auto listed =
      json::parse(client.call("list_installation_snapshots", R"({"id":"pack"})").body);
  for (const auto& entry : listed[0].at("mod_manifest")) {
    const std::string sha1 = entry.at("sha1");
    EXPECT_TRUE(
        fs::exists(data_dir() / "installations" / ".store" / "mods" / sha1.substr(0, 2) / sha1))
        << sha1;
  }
  const auto stats = json::parse(client.call("get_resource_store_stats").body);
  EXPECT_EQ(stats.at("store_count"), 1);
  // What remains is the content of `sodium.jar` and `core.jar`, held for the snapshot, and of
  // `lithium.jar`, linked into `mods`.
  EXPECT_EQ(stats.at("file_count"), 3);
}

// A snapshot folder that cannot be removed keeps the store pins of its snapshots, so their files
// stay for it; once the folder goes, so do the pins.
TEST_F(ContentE2eTest, RemovingAnInstallationKeepsThePinsOfSnapshotsLeftOnDisk) {
  const fs::path index = data_dir() / "installations" / ".store" / "index.json";
  // The pin's key joins the installation's folder key and the snapshot id with colons. It has to
  // match the form the store writes, or `contains` finds nothing.
  const std::string pin = "snapshot:" + store::installation_folder_key("pack") + ":" + snapshot_id_;
  // Reads the index from disk at each call, so it sees what the launcher has written in the
  // meantime. An index without `pins` counts as having none.
  const auto pinned = [&] {
    return json::parse(read_file(index)).value("pins", json::object()).contains(pin);
  };
  // Shows that the pin is there before the removal, without which the final check would say
  // nothing about keeping it.
  ASSERT_TRUE(pinned());
  {
    // An immutable directory lets no entry be removed from it, so `manifest.json` stays and the
    // removal of the snapshots folder fails. The flag is declared before the launcher so that it
    // outlives it.
    ImmutableFlag stuck(snapshot_dir_);
    // Setting the flag takes privileges and a file system that supports it, so where it can't be
    // held the test is skipped rather than failed.
    if (!stuck.held()) GTEST_SKIP() << "the immutable flag cannot be set here";
    LauncherProcess launcher;
    const auto client = launcher.client();
    wait_started(client);
    const auto removed = client.call("remove_installation", R"({"id":"pack"})");
    // Removing the installation still succeeds although its snapshots can't be deleted; that
    // failure appears only as a warning in the log.
    ASSERT_EQ(removed.status, 200u) << removed.body;
    EXPECT_EQ(json::parse(removed.body).at("files"), true);
    EXPECT_NE(read_file(LauncherProcess::log_file())
                  .find("[Fernwick::installation][WARN] Failed to remove snapshots directory " +
                        snapshot_dir_.parent_path().string() + ": "),
              std::string::npos);
    // The launcher is ended before the index is read again, so the checks below see its final
    // state on disk.
    launcher.terminate();
  }
  EXPECT_TRUE(fs::exists(snapshot_dir_ / "manifest.json"));
  EXPECT_TRUE(pinned());
}

// The store as an earlier version kept it, at {data}/.store with its blobs linked into the
// installation's mods, moves into the installations folder at start, links and all.
TEST_F(ContentE2eTest, AStoreOfTheEarlierLayoutMovesIntoTheInstallationsFolderAtStart) {
  const auto former = data_dir() / ".store";
  const auto current = data_dir() / "installations" / ".store";
  // Recreates the earlier layout by moving the finished store back. A rename keeps the blobs'
  // inodes, so the content and its hashes stay as SetUp made them.
  fs::rename(current, former);
  // The hash has to be computed while the jar still exists, as the next steps delete it and put a
  // link to the blob in its place.
  const auto sha1 = store::sha1_of_file(game_dir() / "mods" / "sodium.jar").value();
  // Kept relative because the same path is used under the former root and the current one.
  const auto blob = fs::path("mods") / sha1.substr(0, 2) / sha1;
  fs::remove(game_dir() / "mods" / "sodium.jar");
  fs::create_hard_link(former / blob, game_dir() / "mods" / "sodium.jar");
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  EXPECT_FALSE(fs::exists(former));
  // `equivalent` asks whether both names lead to the same file. A store that was copied instead of
  // moved would have equal content and still fail.
  EXPECT_TRUE(fs::equivalent(current / blob, game_dir() / "mods" / "sodium.jar"));
  EXPECT_EQ(json::parse(client.call("get_resource_store_stats").body).at("store_count"), 1);
  // Deleting the jar makes the restore fetch it from the moved store, which shows that the index
  // and the snapshot still find their blobs there.
  fs::remove(game_dir() / "mods" / "sodium.jar");
  const auto restored = client.call("restore_installation_snapshot",
                                    json{{"id", "pack"}, {"snapshotId", snapshot_id_}}.dump());
  ASSERT_EQ(restored.status, 200u) << restored.body;
  EXPECT_EQ(tree(game_dir()), before_);
  EXPECT_TRUE(fs::equivalent(current / blob, game_dir() / "mods" / "sodium.jar"));
}

// A restore of 3,000 saved files, the launcher killed (SIGKILL) half-way: the next start puts
// the world that was there back, and the next restore brings the snapshot's; the world made
// since stays through both.
TEST_F(ContentE2eTest, ARestoreKilledHalfWayIsUndoneAtTheNextStart) {
  const auto saves = game_dir() / "saves";
  // 3,000 files of 4,096 bytes, about 12 MB, keep the restore busy long enough to be caught
  // part-way.
  for (int i = 0; i < 3000; ++i) {
    write_file(saves / "world" / "region" / ("r." + std::to_string(i)), std::string(4096, 's'));
  }
  std::string snapshot_id;
  {
    // The block closes the store before a launcher is started, since only one of them can hold its
    // lock.
    store::ContentStores stores(data_dir());
    store::Snapshots snapshots(stores, [] { return false; });
    snapshot_id = snapshots
                      .take({.installation_id = "pack",
                             .game_dir = game_dir(),
                             .version = "1.20.1",
                             .version_type = "release",
                             .reason = "modpack_update",
                             .include_saves = true})
                      .id;
  }
  const auto in_snapshot = tree(saves);
  // Same names and same length with other content, so only the hashes tell the played world from
  // the saved one.
  for (int i = 0; i < 3000; ++i) {
    write_file(saves / "world" / "region" / ("r." + std::to_string(i)), std::string(4096, 'p'));
  }
  write_file(saves / "since" / "level.dat", "a world made since");
  // Holds the rewritten world and the `since` world together: the state that the start after the
  // kill has to bring back.
  const auto played = tree(saves);
  // The name under which the restore puts the existing world aside while it copies the saved one.
  // It has to match the launcher's own naming, since both the timing of the kill and the later
  // checks look for it.
  const auto aside = saves / "world.fernwick-rollback";
  {
    LauncherProcess launcher;
    const auto client = launcher.client();
    wait_started(client);
    // The call blocks until the launcher answers, so it runs in its own thread while this one
    // watches the disk. The exception from the broken connection has to be caught there, because
    // one that leaves a thread ends the whole process.
    std::thread restore([&] {
      try {
        client.call("restore_installation_snapshot",
                    json{{"id", "pack"}, {"snapshotId", snapshot_id}}.dump());
      } catch (const std::exception&) {  // the launcher is gone before it answers
      }
    });
    // Both folders together mean that the old world has been moved away and the new one has begun
    // to appear, which is the middle of the restore.
    const bool half_way =
        eventually([&] { return fs::exists(aside) && fs::exists(saves / "world" / "region"); },
                   "the restore copying the saves");
    launcher.kill_now();
    // The thread is joined before any fatal assertion, because returning while it is still
    // joinable would terminate the test program. The result of the wait is kept in `half_way` for
    // that reason.
    restore.join();
    ASSERT_TRUE(half_way);
    // If the folder set aside is already gone, the restore finished first and the test would prove
    // nothing about an interrupted one.
    ASSERT_TRUE(fs::exists(aside)) << "the restore ended before the kill";
  }
  // A killed launcher leaves its bridge file behind; removing it keeps the old one from being
  // taken for that of the next launcher.
  fs::remove(LauncherProcess::bridge_file());
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  EXPECT_EQ(tree(saves), played);
  EXPECT_FALSE(fs::exists(aside));
  const auto restored = client.call("restore_installation_snapshot",
                                    json{{"id", "pack"}, {"snapshotId", snapshot_id}}.dump());
  ASSERT_EQ(restored.status, 200u) << restored.body;
  // The snapshot's 3,000 files plus the one file of the world made since, which the restore must
  // leave in place.
  auto expected = in_snapshot;
  expected["since/level.dat"] = played.at("since/level.dat");
  EXPECT_EQ(tree(saves), expected);
  EXPECT_FALSE(fs::exists(aside));
}

// A mods folder as a player keeps it: a jar hard-linked from a collection elsewhere and a mod's
// configuration in a sub-folder. The first listing takes the jar into the store without making
// the collection's file read-only, and leaves the configuration alone.
TEST_F(ContentE2eTest, TheFirstListingChangesNoFileOutsideTheStoreAndNoSubFolder) {
  const auto mods = game_dir() / "mods";
  const auto outside = home() / "collection" / "lithium.jar";
  write_file(outside, "lithium");
  // From here the jar has two names for one file, so a change of permissions made through `mods`
  // would show in the collection too.
  fs::create_hard_link(outside, mods / "lithium.jar");
  write_file(mods / "lithium" / "config.json", "{}");
  const auto writable = [](const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
  };
  // Looks for the key of the `mods` folder in the index at either store location, and answers
  // false while no index exists. The `error_code` overload turns a failed existence check into
  // false instead of an exception.
  const auto migrated = [&] {
    for (const auto& root : {data_dir() / ".store", data_dir() / "installations" / ".store"}) {
      std::error_code ec;
      if (fs::exists(root / "index.json", ec) &&
          read_file(root / "index.json").find(store::content_folder_key(mods)) != std::string::npos)
        return true;
    }
    return false;
  };
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto listed = json::parse(client.call("get_installation_mods", R"({"id":"pack"})").body);
  // The two are `sodium.jar` from SetUp and `lithium.jar`; the files under `lib` and `lithium` are
  // in sub-folders and don't count.
  EXPECT_EQ(listed.size(), 2u);
  // The listing can answer before the folder has been taken in, so the link counts are checked
  // only once the index names it.
  ASSERT_TRUE(eventually(migrated, "the mods folder taken into the store"));
  EXPECT_TRUE(writable(outside));
  EXPECT_EQ(read_file(outside), "lithium");
  // The count falls from two to one because the name in `mods` now belongs to another file, shared
  // with the store, and the collection's jar stands alone.
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
  EXPECT_EQ(fs::hard_link_count(mods / "lithium.jar"), 2u);  // its blob and itself
  EXPECT_TRUE(writable(mods / "lithium" / "config.json"));
  EXPECT_EQ(fs::hard_link_count(mods / "lithium" / "config.json"), 1u);
}

// A resource pack of a few hundred kilobytes whose pack.mcmeta inflates to 256 MiB: listing it
// costs the launcher no more than the text cap.
TEST_F(ContentE2eTest, AHugePackMetaCostsTheListingNoMemory) {
  fs::create_directories(game_dir() / "resourcepacks");
  // The spaces after the closing brace keep the text valid JSON and compress to very little, so a
  // small archive holds an entry of 268,435,456 bytes.
  write_zip(game_dir() / "resourcepacks" / "bomb.zip",
            {{"pack.mcmeta", R"({"pack":{"description":"x"}})" + std::string(256u << 20, ' ')}});
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto listed =
      json::parse(client.call("get_installation_resourcepacks", R"({"id":"pack"})").body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("name"), "bomb");
#if !defined(__SANITIZE_ADDRESS__)  // instrumented, the peak is AddressSanitizer's shadow memory
  // The peak is given in KiB, so `128u << 10` is 128 MiB, half of what the entry inflates to.
  // Reading it whole even once would go over the limit.
  EXPECT_LT(launcher.peak_memory_kib(), 128u << 10);
#endif
}

}  // namespace
}  // namespace fernwick::test
