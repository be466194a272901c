/*
 * Drives the content store on real files, with a fresh StoreWorld for each world of folders. A
 * file enters through ingest or, if it already lies in a game folder, through reconcile; it
 * becomes a blob named by its SHA-1, with hard links in the game folders. The index records blobs,
 * folder snapshots, migrated folders and pins, and several tests read index.json back to compare
 * it with the store in memory. The last tests cover the set of stores: moving the legacy folder
 * and pruning the list of registered roots.
 */
#include "content/store/store.h"

#include <gtest/gtest.h>

#include "content/store/store_error.h"
#include "serde/json.h"
#include "store_test_support.h"

namespace fernwick::content::store {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using testing::StoreWorld;

TEST(Store, IngestStoresOnceAndLinksEveryInstallationToOneReadOnlyBlob) {
  StoreWorld world;
  write_file(world.base / "download" / "sodium.jar", "sodium bytes");
  world.stores.ingest(world.base / "download" / "sodium.jar", world.game_a / "mods" / "sodium.jar",
                      Domain::kMods);
  // The same bytes go to a second game under another name; this must add a link, not a second
  // blob.
  world.stores.ingest(world.base / "download" / "sodium.jar", world.game_b / "mods" / "s.jar",
                      Domain::kMods);
  const auto sha1 = *sha1_of_file(world.base / "download" / "sodium.jar");
  const auto store = world.stores.open(world.stores.default_root());
  const auto blob = store->blob_path(Domain::kMods, sha1);
  // The path is the domain folder, then the first two digits of the hash, then the whole hash as
  // the file name.
  EXPECT_EQ(blob, world.data / ".store" / "mods" / sha1.substr(0, 2) / sha1);
  EXPECT_TRUE(fs::equivalent(blob, world.game_a / "mods" / "sodium.jar"));
  EXPECT_TRUE(fs::equivalent(blob, world.game_b / "mods" / "s.jar"));
  // The three links are the blob and the two installed files, so the download itself is not tied
  // to the store.
  EXPECT_EQ(fs::hard_link_count(blob), 3u);
  // Nobody may write through one installation's link into everyone's file.
  const auto perms = fs::status(blob).permissions();
  EXPECT_EQ(perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  const auto index = store->index();
  ASSERT_TRUE(index.resources.contains(sha1));
  EXPECT_EQ(index.resources.at(sha1).file_name, "sodium.jar");
  // "sodium bytes" is 12 characters long.
  EXPECT_EQ(index.resources.at(sha1).size, 12u);
}

TEST(Store, IngestWithoutDomainCopiesAndReplacesTheDestination) {
  StoreWorld world;
  write_file(world.base / "in.txt", "new");
  write_file(world.game_a / "config" / "in.txt", "old");
  // Without a domain the file bypasses the shared blobs: the old text is replaced, and the link
  // count of 1 shows a copy of its own that may be edited without touching other installations.
  world.stores.ingest(world.base / "in.txt", world.game_a / "config" / "in.txt", std::nullopt);
  EXPECT_EQ(read_file(world.game_a / "config" / "in.txt"), "new");
  EXPECT_EQ(fs::hard_link_count(world.game_a / "config" / "in.txt"), 1u);
  // The source still exists here, so it is the bare file name as destination that is refused.
  EXPECT_THROW(world.stores.ingest(world.base / "in.txt", "in.txt", Domain::kMods), StoreError);
}

// A source that cannot be taken leaves the file already at the destination as it was, and one
// that is no regular file is refused before it is read (/dev/zero would never end).
TEST(Store, IngestThatCannotTakeItsSourceLeavesTheDestinationWhole) {
  StoreWorld world;
  const auto destination = world.game_a / "config" / "in.txt";
  fs::create_directories(world.base / "folder.txt");
  // The link is followed to a device, so the check has to look at the target and not at the link;
  // it is tried with and without a domain because the two take different ways of storing.
  fs::create_symlink("/dev/zero", world.base / "zero.txt");
  const struct {
    fs::path source;
    std::optional<Domain> domain;
    bool fails;
  } cases[] = {
      {world.base / "missing.txt", std::nullopt, true},
      {world.base / "folder.txt", std::nullopt, true},
      {world.base / "zero.txt", std::nullopt, true},
      {world.base / "zero.txt", Domain::kMods, true},
      {destination, std::nullopt, false},  // the destination added onto itself
  };
  for (const auto& c : cases) {
    // Written anew for each case, so that one case cannot hide damage done by another. In the last
    // case this file is also the source.
    write_file(destination, "old");
    if (c.fails) {
      EXPECT_THROW(world.stores.ingest(c.source, destination, c.domain), StoreError) << c.source;
    } else {
      EXPECT_NO_THROW(world.stores.ingest(c.source, destination, c.domain)) << c.source;
    }
    EXPECT_EQ(read_file(destination), "old") << c.source;
    // Exactly one entry in the folder means that no partial or temporary file was left beside the
    // destination.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()),
        1)
        << c.source;
  }
}

TEST(Store, ASecondOpeningGivesTheSameStoreAndTheLockKeepsOthersOut) {
  StoreWorld world;
  const auto first = world.stores.open(world.stores.default_root());
  ASSERT_NE(first, nullptr);
  // Within one set of stores, a root that is already open is handed out again as the same object,
  // so its own lock does not stand in the way.
  EXPECT_EQ(world.stores.open(world.stores.default_root()), first);
  // Another process (another set of stores here) finds the lock taken.
  ContentStores other(world.data);
  // A taken lock is reported as a null store, not as an exception, so callers have to test the
  // pointer.
  EXPECT_EQ(other.open(world.stores.default_root()), nullptr);
}

TEST(Store, MigrationMovesExistingFilesIntoTheStoreOnce) {
  StoreWorld world;
  // Two files with equal bytes under different names in different games must end up as one blob,
  // while c.jar gets its own and the dot file stays out of the store.
  write_file(world.game_a / "mods" / "a.jar", "same");
  write_file(world.game_b / "mods" / "b.jar", "same");
  write_file(world.game_b / "mods" / "sub" / "c.jar", "other");
  write_file(world.game_b / "mods" / ".hidden", "skip");
  const auto store = world.stores.store_for_dir(world.game_a / "mods");
  store->reconcile(world.game_a / "mods");
  store->reconcile(world.game_b / "mods");
  const auto same = *sha1_of_file(world.game_a / "mods" / "a.jar");
  EXPECT_TRUE(fs::equivalent(world.game_a / "mods" / "a.jar", world.game_b / "mods" / "b.jar"));
  EXPECT_TRUE(
      fs::equivalent(store->blob_path(Domain::kMods, same), world.game_a / "mods" / "a.jar"));
  EXPECT_EQ(read_file(world.game_b / "mods" / "sub" / "c.jar"), "other");
  // One link means the hidden file was left where it was and not shared.
  EXPECT_EQ(fs::hard_link_count(world.game_b / "mods" / ".hidden"), 1u);
  const auto index = store->index();
  // Two migrated folders, one for each reconcile call, and three snapshots: a.jar, b.jar and
  // sub/c.jar, without .hidden.
  EXPECT_EQ(index.migrated.size(), 2u);
  EXPECT_EQ(index.snapshots.size(), 3u);
  // A snapshot's key is the folder key followed directly by the path below that folder, with
  // forward slashes, so files in subfolders are found through the folder they belong to.
  EXPECT_EQ(index.snapshots.at(content_folder_key(world.game_b / "mods") + "sub/c.jar").sha1,
            *sha1_of_file(world.game_b / "mods" / "sub" / "c.jar"));
  // The index on disk says the same after a flush.
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.data / ".store" / "index.json"));
  EXPECT_EQ(on_disk, index);
}

TEST(Store, StampsFollowTheFolderAndHashOnlyChangedFiles) {
  StoreWorld world;
  const auto mods = world.game_a / "mods";
  write_file(mods / "a.jar", "one");
  write_file(mods / "b.jar", "two");
  const auto store = world.stores.store_for_dir(mods);
  auto counts = store->refresh_folder_stamps(mods);
  EXPECT_EQ(counts.added, 2u);
  write_file(mods / "a.jar", "changed");
  fs::remove(mods / "b.jar");
  write_file(mods / "c.jar", "three");
  // Compared with the first refresh, c.jar is added, a.jar changed and b.jar removed, one of each.
  counts = store->refresh_folder_stamps(mods);
  EXPECT_EQ(counts.added, 1u);
  EXPECT_EQ(counts.changed, 1u);
  EXPECT_EQ(counts.removed, 1u);
  fs::remove_all(mods);
  // A folder that is gone is an error and is not counted as a folder whose files were all removed.
  // Dropping its records is a separate, explicit step, which works without the folder.
  EXPECT_THROW(store->refresh_folder_stamps(mods), StoreError);
  store->forget_dir(mods);
  EXPECT_TRUE(store->index().snapshots.empty());
}

TEST(Store, PinsAreWrittenAndDroppedByKeyAndPrefix) {
  StoreWorld world;
  const auto store = world.stores.open(world.stores.default_root());
  // The last part of the key tells apart several pins of one installation, here 1 and 2 for a-1.
  store->pin("snapshot:a-1:1", {"aa", "bb"});
  store->pin("snapshot:a-1:2", {"cc"});
  store->pin("snapshot:b-2:1", {"dd"});
  store->unpin("snapshot:a-1:2");
  // Read from disk while the store is still open: a pin or unpin has to be in the file by the time
  // the call returns.
  auto on_disk = serde::from_json<StoreIndex>(read_file(world.data / ".store" / "index.json"));
  EXPECT_EQ(on_disk.pins.size(), 2u);
  // The closing colon belongs to the prefix; without it, "snapshot:a-1" would also cover an
  // installation named a-10. Of the two pins left, a-1:1 goes and b-2:1 stays.
  store->unpin_prefix("snapshot:a-1:");
  on_disk = serde::from_json<StoreIndex>(read_file(world.data / ".store" / "index.json"));
  ASSERT_EQ(on_disk.pins.size(), 1u);
  EXPECT_TRUE(on_disk.pins.contains("snapshot:b-2:1"));
}

TEST(Store, AnUnusableIndexIsRebuiltFromBlobsAndSnapshotManifests) {
  StoreWorld world;
  const auto sha1 = std::string(40, 'a');
  // The name is not the real hash of these bytes, so the rebuilt entry must come from the blob's
  // file name.
  write_file(world.data / ".store" / "mods" / "aa" / sha1, "blob");
  write_file(world.data / ".store" / "index.json", "{not json");
  write_file(world.data / "snapshots" / "inst-1" / "100" / "manifest.json",
             R"({"mod_manifest":[{"sha1":")" + sha1 + R"("}]})");
  // This entry carries no sha1, so snapshot 200 yields no pin and only the one for 100 is
  // expected.
  write_file(world.data / "snapshots" / "inst-1" / "200" / "manifest.json",
             R"({"mod_manifest":[{"path":"x.jar"}]})");
  const auto store = world.stores.open(world.stores.default_root());
  // The rebuild may still be running when open returns; the file is read only after waiting for
  // it.
  store->wait_for_rebuild();
  EXPECT_FALSE(store->degraded());
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.data / ".store" / "index.json"));
  EXPECT_EQ(on_disk.version, 2u);
  ASSERT_TRUE(on_disk.resources.contains(sha1));
  // The original file name cannot be recovered from a blob, so the hash stands in its place.
  EXPECT_EQ(on_disk.resources.at(sha1).file_name, sha1);
  EXPECT_EQ(on_disk.pins.size(), 1u);
  EXPECT_TRUE(on_disk.pins.at("snapshot:inst-1:100").contains(sha1));
}

TEST(Store, ARefusedIndexIsNeverWrittenWhileTheStoreIsOpen) {
  StoreWorld world;
  // Valid JSON, unlike the broken index above, but with version 3 where a rebuilt index carries 2.
  // Such a file is kept and the store runs degraded; rebuilding would overwrite data this code
  // does not understand.
  write_file(world.data / ".store" / "index.json", R"({"version":3})");
  const auto store = world.stores.open(world.stores.default_root());
  EXPECT_TRUE(store->degraded());
  // A pin on a degraded store does not throw, but must not reach the disk.
  store->pin("snapshot:x:1", {std::string(40, 'b')});
  // Closed before the comparison, so that a write put off until closing would show too.
  world.stores.close();
  EXPECT_EQ(read_file(world.data / ".store" / "index.json"), R"({"version":3})");
}

}  // namespace
}  // namespace fernwick::content::store

namespace fernwick::content::store {
namespace {

TEST(ContentStores, TheLegacyStoreMovesToTheDefaultPlaceOnlyWhenThatIsFree) {
  {
    StoreWorld world;
    // Only the old place exists, so the whole folder moves, blobs included, and nothing stays
    // behind.
    write_file(world.data / "store" / "mods" / "aa" / std::string(40, 'a'), "blob");
    world.stores.migrate_legacy_store_dir();
    EXPECT_FALSE(fs::exists(world.data / "store"));
    EXPECT_EQ(read_file(world.data / ".store" / "mods" / "aa" / std::string(40, 'a')), "blob");
  }
  {
    StoreWorld world;
    write_file(world.data / "store" / "index.json", "{}");
    // Both places exist here. Neither is merged or overwritten, and each index keeps its own text.
    write_file(world.data / ".store" / "index.json", R"({"version":1})");
    world.stores.migrate_legacy_store_dir();
    EXPECT_EQ(read_file(world.data / "store" / "index.json"), "{}");
    EXPECT_EQ(read_file(world.data / ".store" / "index.json"), R"({"version":1})");
  }
}

TEST(ContentStores, RegisteredRootsWhoseFolderIsGoneAreDropped) {
  StoreWorld world;
  // Only "kept" is created; "gone" is named in the registry but has no folder.
  fs::create_directories(world.base / "kept");
  write_file(world.data / "store-roots.json", R"({"roots":[")" + (world.base / "gone").string() +
                                                  R"(",")" + (world.base / "kept").string() +
                                                  R"("]})");
  // The default root comes first in the result although the registry file does not list it.
  EXPECT_EQ(world.stores.prune_registry(),
            (std::vector<fs::path>{world.data / ".store", world.base / "kept"}));
  // The registry on disk is rewritten as well, so the dropped root does not return on the next
  // read.
  EXPECT_EQ(read_file(world.data / "store-roots.json").find("gone"), std::string::npos);
}

}  // namespace
}  // namespace fernwick::content::store
