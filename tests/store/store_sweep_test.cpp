/*
 * Runs the sweep and the statistics over real files in a temporary world and checks which blobs
 * survive. A blob is freed only when it is old enough and neither linked into a game folder nor
 * pinned. Because a missed reference would cost a player's file, the sweep throws before deleting
 * when it cannot see all references: an operation is running, the game folders are unknown, the
 * index is degraded or a stamped folder has vanished. The tests fill a store, backdate the blob
 * files, sweep, and then read both the folders and index.json.
 */
#include <gtest/gtest.h>

#include "store/store_error.h"
#include "serde/json.h"
#include "store_test_support.h"

namespace fernwick::store {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;
using testing::age_file;
using testing::StoreWorld;

/// A blob of `bytes` in the default store, `age` old.
std::string blob_of(StoreWorld& world, const std::string& bytes, std::chrono::seconds age) {
  // The same scratch file is overwritten on each call, so the store must hold a copy of its own.
  write_file(world.base / "incoming", bytes);
  const auto store = world.stores.open(world.stores.default_root());
  const auto sha1 = store->take_copy(Domain::kMods, world.base / "incoming");
  // The age is set on the blob file itself, since taking the copy has just created it and it would
  // otherwise count as new.
  age_file(store->blob_path(Domain::kMods, sha1), age);
  return sha1;
}

TEST(StoreSweep, FreesOnlyOldBlobsThatNothingReferences) {
  StoreWorld world;
  // Each of the four blobs differs in one respect. An hour is old enough to be freed and ten
  // minutes is not, so the age limit lies between them.
  const auto old_loose = blob_of(world, "old loose", 3600s);
  const auto young_loose = blob_of(world, "young loose", 600s);
  const auto pinned = blob_of(world, "pinned", 3600s);
  const auto linked = blob_of(world, "linked", 3600s);
  const auto store = world.stores.open(world.stores.default_root());
  store->place_blob(Domain::kMods, linked, world.game_a / "mods" / "linked.jar");
  store->pin("snapshot:a:1", {pinned});

  const auto report = world.stores.sweep_every_store(false);
  // Only "old loose" goes, and its nine characters are the nine bytes reclaimed.
  EXPECT_EQ(report, (PruneReport{.reaped = 1, .reclaimed_bytes = 9, .uris_pruned = 0}));
  EXPECT_FALSE(fs::exists(store->blob_path(Domain::kMods, old_loose)));
  for (const auto& kept : {young_loose, pinned, linked}) {
    EXPECT_TRUE(fs::exists(store->blob_path(Domain::kMods, kept))) << kept;
  }
  // Reading the file rather than the store's memory shows that the sweep also saved the index
  // without the freed entry.
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_FALSE(on_disk.resources.contains(old_loose));
  EXPECT_TRUE(on_disk.resources.contains(linked));
  EXPECT_EQ(serde::to_json(report), R"({"reaped":1,"reclaimed_bytes":9,"uris_pruned":0})");
}

TEST(StoreSweep, UrisOfRemovedBlobsGoWithThem) {
  StoreWorld world;
  write_file(world.base / "g.jar", "gone");
  const auto sha1 = *sha1_of_file(world.base / "g.jar");
  // Blobs lie under the domain, then the first two characters of the hash, then the full hash.
  // Blob and index are written by hand before the store is first opened, so the sweep starts from
  // this state.
  const auto blob = world.stores.default_root() / "mods" / sha1.substr(0, 2) / sha1;
  write_file(blob, "gone");
  age_file(blob, 3600s);
  write_file(
      world.stores.default_root() / "index.json",
      R"({"resources":{")" + sha1 +
          R"(":{"domain":"mods","size":4,"file_name":"g.jar"}},"uris":{"https://x/g.jar":")" +
          sha1 + R"(","https://x/none":"ffff"}})");
  // Two addresses go: one pointed to the blob that was just removed, the other to "ffff", for
  // which no blob exists. The four bytes are the word "gone".
  EXPECT_EQ(world.stores.sweep_every_store(false),
            (PruneReport{.reaped = 1, .reclaimed_bytes = 4, .uris_pruned = 2}));
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_TRUE(on_disk.resources.empty());
  EXPECT_TRUE(on_disk.uris.empty());
}

TEST(StoreSweep, RefusesWhileOperationsRunOrTheIndexCannotBeTrusted) {
  {
    StoreWorld world;
    const auto sha1 = blob_of(world, "loose", 3600s);
    try {
      // The argument tells the sweep that an operation is running; the blob is old and loose, so
      // nothing but this flag saves it.
      world.stores.sweep_every_store(true);
      ADD_FAILURE() << "the sweep ran during an operation";
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), "a download is currently in flight");
    }
    EXPECT_TRUE(fs::exists(world.stores.default_root() / "mods" / sha1.substr(0, 2) / sha1));
  }
  {
    StoreWorld world;
    // No value means that the game folders could not be determined, which differs from an empty
    // list. Treating it as empty would make linked blobs look unused.
    world.stores.set_game_dirs_source([] { return std::nullopt; });
    const auto sha1 = blob_of(world, "loose", 3600s);
    EXPECT_THROW(world.stores.sweep_every_store(false), StoreError);
    EXPECT_TRUE(fs::exists(world.stores.default_root() / "mods" / sha1.substr(0, 2) / sha1));
  }
  {
    StoreWorld world;
    // Version 7 is later than the index reader accepts, so the store opens degraded and its
    // references are unknown.
    write_file(world.stores.default_root() / "index.json", R"({"version":7})");
    try {
      world.stores.sweep_every_store(false);
      ADD_FAILURE() << "a degraded store was swept";
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), "the resource store index is degraded and cannot be trusted");
    }
  }
}

TEST(StoreSweep, AContentFolderThatVanishedStopsTheSweepBeforeAnyBlobGoes) {
  StoreWorld world;
  const auto loose = blob_of(world, "loose", 3600s);
  const auto linked = blob_of(world, "linked", 3600s);
  const auto store = world.stores.open(world.stores.default_root());
  store->place_blob(Domain::kMods, linked, world.game_a / "mods" / "linked.jar");
  // The stamps record that linked.jar belongs to this folder. Without them the sweep would have no
  // sign that a folder is missing once it is removed.
  store->refresh_folder_stamps(world.game_a / "mods");
  fs::remove_all(world.game_a / "mods");
  try {
    world.stores.sweep_every_store(false);
    ADD_FAILURE() << "the sweep ran without the folder";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()),
              "content directory " + (world.game_a / "mods").string() + " does not exist");
  }
  // Even the loose blob stays, so the folders are checked before the first deletion. The linked
  // one has lost its only link outside the store and would look just as unused by link count.
  EXPECT_TRUE(fs::exists(store->blob_path(Domain::kMods, loose)));
  EXPECT_TRUE(fs::exists(store->blob_path(Domain::kMods, linked)));
}

TEST(StoreStats, SumsTheStoresAndNeverGoesBelowZero) {
  StoreWorld world;
  write_file(world.base / "m.jar", std::string(100, 'm'));
  world.stores.ingest(world.base / "m.jar", world.game_a / "mods" / "m.jar", Domain::kMods);
  world.stores.ingest(world.base / "m.jar", world.game_b / "mods" / "m.jar", Domain::kMods);
  const auto store = world.stores.open(world.stores.default_root());
  // The logical size is summed from folder stamps, so both folders are brought up to date before
  // asking for statistics.
  store->refresh_folder_stamps(world.game_a / "mods");
  store->refresh_folder_stamps(world.game_b / "mods");
  auto stats = world.stores.stats();
  // One blob of 100 bytes serves two stamped files: 100 physical, 200 logical, and 200 - 100 = 100
  // saved.
  EXPECT_EQ(stats.physical_bytes, 100u);
  EXPECT_EQ(stats.logical_bytes, 200u);
  EXPECT_EQ(stats.reclaimed_bytes, 100u);
  EXPECT_EQ(stats.file_count, 1u);
  EXPECT_EQ(stats.store_count, 1u);
  EXPECT_EQ(stats.unlinkable_installations, 0u);
  // A blob nothing is stamped from: logical below physical, saved bytes none (not a wrap-round).
  blob_of(world, std::string(500, 'x'), 0s);
  stats = world.stores.stats();
  // Physical size is now 100 + 500 = 600 while the logical size stays at 200, so the saving is
  // held at zero.
  EXPECT_EQ(stats.physical_bytes, 600u);
  EXPECT_EQ(stats.reclaimed_bytes, 0u);
}

}  // namespace
}  // namespace fernwick::store
