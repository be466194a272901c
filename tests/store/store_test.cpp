/*
 * Exercises the content stores on real files: taking files in, adopting existing mods folders,
 * stamping, pinning, rebuilding the index, and moving stores left by earlier versions. A store
 * keeps each content once as a read-only blob named by its SHA-1 and hard-links it into the
 * installations, so link counts and file identity are the main evidence here. ContentStores hands
 * out one shared store per root and holds a lock on it; the store keeps its index in memory and on
 * disk. Several tests therefore prepare files before the first open, and read index.json
 * afterwards to see what was really saved.
 */
#include "store/store.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "settings/store_roots.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace fernwick::store {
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
  // The destination has another name on purpose: the blob is chosen by content, so sodium.jar and
  // s.jar end up as the same file.
  world.stores.ingest(world.base / "download" / "sodium.jar", world.game_b / "mods" / "s.jar",
                      Domain::kMods);
  const auto sha1 = *sha1_of_file(world.base / "download" / "sodium.jar");
  const auto store = world.stores.open(world.stores.default_root());
  const auto blob = store->blob_path(Domain::kMods, sha1);
  EXPECT_EQ(blob, world.stores.default_root() / "mods" / sha1.substr(0, 2) / sha1);
  EXPECT_TRUE(fs::equivalent(blob, world.game_a / "mods" / "sodium.jar"));
  EXPECT_TRUE(fs::equivalent(blob, world.game_b / "mods" / "s.jar"));
  // The three links are the blob and the two installed files. The downloaded source is not among
  // them, so it can be deleted or changed without touching the store.
  EXPECT_EQ(fs::hard_link_count(blob), 3u);
  // Nobody may write through one installation's link into everyone's file.
  const auto perms = fs::status(blob).permissions();
  // Permissions belong to the file and not to a link, so clearing the write bits on the blob makes
  // every installed link read-only as well.
  EXPECT_EQ(perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  const auto index = store->index();
  ASSERT_TRUE(index.resources.contains(sha1));
  // The entry keeps sodium.jar although the second installation knows the file as s.jar. The size
  // is the length of "sodium bytes", 12.
  EXPECT_EQ(index.resources.at(sha1).file_name, "sodium.jar");
  EXPECT_EQ(index.resources.at(sha1).size, 12u);
}

TEST(Store, IngestWithoutDomainCopiesAndReplacesTheDestination) {
  StoreWorld world;
  write_file(world.base / "in.txt", "new");
  write_file(world.game_a / "config" / "in.txt", "old");
  // Without a domain the store is bypassed and the file is simply copied over the old one.
  world.stores.ingest(world.base / "in.txt", world.game_a / "config" / "in.txt", std::nullopt);
  EXPECT_EQ(read_file(world.game_a / "config" / "in.txt"), "new");
  // A count of 1 shows an independent file, linked neither to the source nor to a blob, so the
  // player may edit it.
  EXPECT_EQ(fs::hard_link_count(world.game_a / "config" / "in.txt"), 1u);
  // A bare relative file name is refused as a destination even though the source is fine.
  EXPECT_THROW(world.stores.ingest(world.base / "in.txt", "in.txt", Domain::kMods), StoreError);
}

// A source that cannot be taken leaves the file already at the destination as it was, and one
// that is no regular file is refused before it is read (/dev/zero would never end).
TEST(Store, IngestThatCannotTakeItsSourceLeavesTheDestinationWhole) {
  StoreWorld world;
  const auto destination = world.game_a / "config" / "in.txt";
  fs::create_directories(world.base / "folder.txt");
  // The name looks like an ordinary text file, so the check has to follow the link and look at the
  // kind of file it leads to.
  fs::create_symlink("/dev/zero", world.base / "zero.txt");
  // The device is tried both with and without a domain, because the plain copy and the store path
  // each have to refuse it. Only the last row is expected to succeed.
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
    // The destination is written anew for each row, so damage done by one case cannot pass as the
    // result of another.
    write_file(destination, "old");
    if (c.fails) {
      EXPECT_THROW(world.stores.ingest(c.source, destination, c.domain), StoreError) << c.source;
    } else {
      EXPECT_NO_THROW(world.stores.ingest(c.source, destination, c.domain)) << c.source;
    }
    EXPECT_EQ(read_file(destination), "old") << c.source;
    // Exactly one entry in the folder means that a failed or pointless copy left no temporary file
    // beside the destination.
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
  // The same pointer comes back, so all users of a root share one index in memory and cannot
  // overwrite each other's changes.
  EXPECT_EQ(world.stores.open(world.stores.default_root()), first);
  // Another process (another set of stores here) finds the lock taken.
  ContentStores other(world.data);
  // A store locked by someone else is reported as a null pointer, not by an exception, so callers
  // must test the result before using it.
  EXPECT_EQ(other.open(world.stores.default_root()), nullptr);
}

// A launcher killed during downloads leaves their temporary files in the domain folders; the
// next process to open the store removes them, and nothing else there.
TEST(Store, WritesAKilledLauncherLeftAreRemovedWhenTheStoreOpens) {
  StoreWorld world;
  const auto root = world.stores.default_root();
  // Leftovers are recognised by name and place: incoming.tmp- with a suffix, directly inside a
  // domain folder.
  write_file(root / "mods" / "incoming.tmp-0123456789abcdef", "half a jar");
  write_file(root / "shaderpacks" / "incoming.tmp-fedcba9876543210", "half a zip");
  // The name matches but the place does not, because it lies one level deeper, where blobs are
  // kept. It has to survive the cleanup.
  write_file(root / "mods" / "ab" / "incoming.tmp-0123456789abcdef", "not written by a store");
  write_file(root / "mods" / "notes.txt", "the player's own");
  write_file(world.base / "blob.jar", "blob");
  const auto sha1 = *sha1_of_file(world.base / "blob.jar");
  write_file(root / "mods" / sha1.substr(0, 2) / sha1, "blob");

  ASSERT_NE(world.stores.open(root), nullptr);
  // Comparing the whole tree catches both a leftover and a file removed by mistake. Keys are paths
  // relative to the folder and values are content hashes, which is why the blob's own entry shows
  // its hash twice.
  EXPECT_EQ(testing::tree_hashes(root / "mods"),
            (std::map<std::string, std::string>{
                {sha1.substr(0, 2) + "/" + sha1, sha1},
                {"ab/incoming.tmp-0123456789abcdef",
                 *sha1_of_file(root / "mods" / "ab" / "incoming.tmp-0123456789abcdef")},
                {"notes.txt", *sha1_of_file(root / "mods" / "notes.txt")}}));
  // The temporary file is gone but the domain folder itself remains.
  EXPECT_TRUE(fs::is_empty(root / "shaderpacks"));
}

TEST(Store, MigrationMovesExistingFilesIntoTheStoreOnce) {
  StoreWorld world;
  write_file(world.game_a / "mods" / "a.jar", "same");
  write_file(world.game_b / "mods" / "b.jar", "same");
  write_file(world.game_b / "mods" / "sub" / "c.jar", "other");
  write_file(world.game_b / "mods" / ".hidden", "skip");
  // The store is looked up from the first folder and then used for both, which is what lets equal
  // files of two installations share one blob.
  const auto store = world.stores.store_for_dir(world.game_a / "mods");
  store->reconcile(world.game_a / "mods");
  store->reconcile(world.game_b / "mods");
  const auto same = *sha1_of_file(world.game_a / "mods" / "a.jar");
  // Two separate files with the same text have become one file on disk after both folders were
  // reconciled.
  EXPECT_TRUE(fs::equivalent(world.game_a / "mods" / "a.jar", world.game_b / "mods" / "b.jar"));
  EXPECT_TRUE(
      fs::equivalent(store->blob_path(Domain::kMods, same), world.game_a / "mods" / "a.jar"));
  EXPECT_EQ(read_file(world.game_b / "mods" / "sub" / "c.jar"), "other");
  // Hidden files are passed over: this one has no link to a blob and, as the count of stamps below
  // shows, no stamp.
  EXPECT_EQ(fs::hard_link_count(world.game_b / "mods" / ".hidden"), 1u);
  const auto index = store->index();
  // One migrated mark for each of the two folders, and three stamps: a.jar, b.jar and sub/c.jar.
  EXPECT_EQ(index.migrated.size(), 2u);
  EXPECT_EQ(index.snapshots.size(), 3u);
  // A stamp's key is the folder key followed directly by the relative path, with forward slashes
  // for sub-folders.
  EXPECT_EQ(index.snapshots.at(content_folder_key(world.game_b / "mods") + "sub/c.jar").sha1,
            *sha1_of_file(world.game_b / "mods" / "sub" / "c.jar"));
  // The index on disk says the same after a flush.
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_EQ(on_disk, index);
}

// A mods folder as players keep it: a jar hard-linked from their own collection elsewhere, a
// mod's configuration in a sub-folder, a note beside the jars.
TEST(Store, MigrationAdoptsOnlyTheFoldersOwnContentFilesAndChangesNothingOutside) {
  StoreWorld world;
  const auto mods = world.game_a / "mods";
  write_file(world.base / "collection" / "x.jar", "shared jar");
  fs::create_directories(mods);
  // The file now has two links before the store sees it. Adopting it in place would make the
  // player's own copy read-only, because both names share one set of permissions.
  fs::create_hard_link(world.base / "collection" / "x.jar", mods / "x.jar");
  // A disabled mod still counts as content, so the longer ending must be adopted just like .jar.
  write_file(mods / "own.jar.disabled", "own jar");
  write_file(mods / "sub" / "config.json", "{}");
  write_file(mods / "sub" / "inner.jar", "inner");
  write_file(mods / "README.txt", "notes");
  const auto writable = [](const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
  };
  const auto store = world.stores.store_for_dir(mods);
  // After this call the folder's top-level jars belong to the store, while everything else must be
  // exactly as written above.
  store->reconcile(mods);

  const auto outside = world.base / "collection" / "x.jar";
  EXPECT_TRUE(writable(outside));
  EXPECT_EQ(read_file(outside), "shared jar");
  // The count fell from 2 to 1: the name in the mods folder was detached and now leads to the
  // store's blob, with the collection's file left alone.
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
  EXPECT_FALSE(fs::equivalent(outside, mods / "x.jar"));
  for (const char* name : {"x.jar", "own.jar.disabled"}) {
    const auto sha1 = *sha1_of_file(mods / name);
    EXPECT_TRUE(fs::equivalent(store->blob_path(Domain::kMods, sha1), mods / name)) << name;
  }
  // Even a jar is left alone when it lies in a sub-folder. A count of 1 and the write bit show
  // that these files are neither linked nor made read-only, so a mod can still save its
  // configuration.
  for (const char* name : {"sub/config.json", "sub/inner.jar", "README.txt"}) {
    EXPECT_EQ(fs::hard_link_count(mods / name), 1u) << name;
    EXPECT_TRUE(writable(mods / name)) << name;
  }
  EXPECT_TRUE(store->index().migrated.contains(content_folder_key(mods)));
}

TEST(Store, StampsFollowTheFolderAndHashOnlyChangedFiles) {
  StoreWorld world;
  const auto mods = world.game_a / "mods";
  write_file(mods / "a.jar", "one");
  write_file(mods / "b.jar", "two");
  const auto store = world.stores.store_for_dir(mods);
  // The first refresh finds no earlier stamps, so both jars count as added.
  auto counts = store->refresh_folder_stamps(mods);
  EXPECT_EQ(counts.added, 2u);
  // The new text is 7 bytes long instead of 3, so the stamp differs by size even if the file time
  // did not advance between the two writes.
  write_file(mods / "a.jar", "changed");
  fs::remove(mods / "b.jar");
  write_file(mods / "c.jar", "three");
  // One file was edited, one deleted and one created since the last refresh, which gives one in
  // each counter.
  counts = store->refresh_folder_stamps(mods);
  EXPECT_EQ(counts.added, 1u);
  EXPECT_EQ(counts.changed, 1u);
  EXPECT_EQ(counts.removed, 1u);
  fs::remove_all(mods);
  // A missing folder is an error and not three removals. Dropping the stamps silently would hide
  // that an installation's folder has disappeared, perhaps only for a while.
  EXPECT_THROW(store->refresh_folder_stamps(mods), StoreError);
  // Forgetting is the deliberate way to drop a folder's stamps, and it works although the folder
  // no longer exists.
  store->forget_dir(mods);
  EXPECT_TRUE(store->index().snapshots.empty());
}

TEST(Store, PinsAreWrittenAndDroppedByKeyAndPrefix) {
  StoreWorld world;
  const auto store = world.stores.open(world.stores.default_root());
  // The pinned hashes name no blobs in this store; pins are kept by key whether or not the content
  // is there.
  store->pin("snapshot:a-1:1", {"aa", "bb"});
  store->pin("snapshot:a-1:2", {"cc"});
  store->pin("snapshot:b-2:1", {"dd"});
  store->unpin("snapshot:a-1:2");
  // The store is still open and nothing was flushed by the test, so each pin and unpin must have
  // reached the disk by itself. Three keys less one leaves two.
  auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_EQ(on_disk.pins.size(), 2u);
  // The final colon matters: "snapshot:a-1" without it would also match an installation such as
  // a-10.
  store->unpin_prefix("snapshot:a-1:");
  on_disk = serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  ASSERT_EQ(on_disk.pins.size(), 1u);
  EXPECT_TRUE(on_disk.pins.contains("snapshot:b-2:1"));
}

TEST(Store, AnUnusableIndexIsRebuiltFromBlobsAndSnapshotManifests) {
  StoreWorld world;
  // This is not the real hash of "blob". The rebuild is expected to take the hash from the file's
  // name.
  const auto sha1 = std::string(40, 'a');
  write_file(world.stores.default_root() / "mods" / "aa" / sha1, "blob");
  write_file(world.stores.default_root() / "index.json", "{not json");
  write_file(world.data / "snapshots" / "inst-1" / "100" / "manifest.json",
             R"({"mod_manifest":[{"sha1":")" + sha1 + R"("}]})");
  // This manifest lists a file by path without a hash, so it gives nothing to pin, and exactly one
  // pin is expected below.
  write_file(world.data / "snapshots" / "inst-1" / "200" / "manifest.json",
             R"({"mod_manifest":[{"path":"x.jar"}]})");
  const auto store = world.stores.open(world.stores.default_root());
  // The rebuild may still be running when open returns, so the test waits before it reads the flag
  // or the file.
  store->wait_for_rebuild();
  EXPECT_FALSE(store->degraded());
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_EQ(on_disk.version, 2u);
  ASSERT_TRUE(on_disk.resources.contains(sha1));
  // The original file name was known only to the lost index, so the hash is used in its place.
  EXPECT_EQ(on_disk.resources.at(sha1).file_name, sha1);
  EXPECT_EQ(on_disk.pins.size(), 1u);
  // The pin key is put together from the two folder names above the manifest: installation inst-1
  // and snapshot 100.
  EXPECT_TRUE(on_disk.pins.at("snapshot:inst-1:100").contains(sha1));
}

TEST(Store, ARefusedIndexIsNeverWrittenWhileTheStoreIsOpen) {
  StoreWorld world;
  write_file(world.stores.default_root() / "index.json", R"({"version":3})");
  const auto store = world.stores.open(world.stores.default_root());
  EXPECT_TRUE(store->degraded());
  // Pinning in a degraded store does not throw, yet it must not save either, since that would
  // replace a newer file with an older format.
  store->pin("snapshot:x:1", {std::string(40, 'b')});
  // Closing is tested as well, because an unsaved change could otherwise still be written at that
  // point.
  world.stores.close();
  EXPECT_EQ(read_file(world.stores.default_root() / "index.json"), R"({"version":3})");
}

}  // namespace
}  // namespace fernwick::store

namespace fernwick::store {
namespace {

TEST(ContentStores, TheLegacyStoreMovesToTheDefaultPlaceOnlyWhenThatIsFree) {
  {
    StoreWorld world;
    // The default place is empty here, so the legacy folder can move there with its contents, and
    // the old path disappears.
    write_file(world.data / "store" / "mods" / "aa" / std::string(40, 'a'), "blob");
    world.stores.migrate_legacy_store_dir();
    EXPECT_FALSE(fs::exists(world.data / "store"));
    EXPECT_EQ(read_file(world.stores.default_root() / "mods" / "aa" / std::string(40, 'a')),
              "blob");
  }
  {
    StoreWorld world;
    // Both places hold an index, so neither may be overwritten or merged; the two files must keep
    // their own text.
    write_file(world.data / "store" / "index.json", "{}");
    write_file(world.stores.default_root() / "index.json", R"({"version":1})");
    world.stores.migrate_legacy_store_dir();
    EXPECT_EQ(read_file(world.data / "store" / "index.json"), "{}");
    EXPECT_EQ(read_file(world.stores.default_root() / "index.json"), R"({"version":1})");
  }
}

// The stores of earlier versions as they lie on a player's disk: {data}/.store (the former
// default), {data}/store (the legacy one), blobs linked into an installation's mods.
TEST(ContentStores, EarlierStoresMoveIntoTheInstallationsFolderOrStayRegistered) {
  const std::string sha1(40, 'a');
  const struct {
    const char* what;
    bool former = false;
    bool legacy = false;
    bool default_in_use = false;
    bool configured = false;
    // "default" means moved, "former" means left where it was, and "none" marks the row without a
    // former store, for which neither branch below applies.
    const char* former_after;  // where the former store's blob is found afterwards
    bool former_registered = false;
    bool legacy_left = false;
  } cases[] = {
      {"former only", true, false, false, false, "default", false, false},
      {"former into a configured folder", true, false, false, true, "default", false, false},
      {"former while the default is in use", true, false, true, false, "former", true, false},
      {"legacy only", false, true, false, false, "none", false, false},
      {"former and legacy", true, true, false, false, "default", false, true},
  };
  for (const auto& c : cases) {
    test::TempFolder base{"fernwick-store"};
    const auto data = base / "data";
    std::optional<fs::path> installations;
    // A configured folder lies outside the data directory, which checks that the default root
    // follows the setting and not a fixed path.
    if (c.configured) installations = base / "elsewhere" / "games";
    const auto blob = fs::path("mods") / "aa" / sha1;
    if (c.former) {
      write_file(data / ".store" / blob, "former");
      fs::create_directories(base / "game" / "mods");
      // The installed mod is a hard link to the blob. Comparing the two afterwards tells a real
      // move from a copy, since a copy would be a different file and would double the disk use.
      fs::create_hard_link(data / ".store" / blob, base / "game" / "mods" / "a.jar");
    }
    if (c.legacy) write_file(data / "store" / "index.json", "{}");
    for (int start = 0; start < 2; ++start) {  // a second start changes nothing
      // A new object for each start means that the second one knows only what the first left on
      // disk.
      ContentStores stores(data, installations);
      EXPECT_EQ(stores.default_root(), installations.value_or(data / "installations") / ".store")
          << c.what;
      // The index is written after construction, because the root is asked from the object, and
      // before the migration, which must find the place taken. Once is enough, as the file stays
      // for the second start.
      if (c.default_in_use && start == 0) write_file(stores.default_root() / "index.json", "{}");
      stores.migrate_legacy_store_dir();
      const auto registry = settings::load_store_roots(data / "store-roots.json").roots;
      // The former store is registered only when it had to stay behind; after a move nothing would
      // be left at that path to register.
      EXPECT_EQ(registry.size(), c.former_registered ? 1u : 0u) << c.what;
      if (std::string_view(c.former_after) == "default") {
        EXPECT_FALSE(fs::exists(data / ".store")) << c.what;
        EXPECT_TRUE(fs::equivalent(stores.default_root() / blob, base / "game" / "mods" / "a.jar"))
            << c.what;
      }
      if (std::string_view(c.former_after) == "former") {
        // The default root comes first in the result, followed by the registered ones.
        EXPECT_EQ(stores.prune_registry(),
                  (std::vector<fs::path>{stores.default_root(), data / ".store"}))
            << c.what;
        // Registration is what keeps the old blobs usable: the search finds this one in the former
        // store although the default store is in use.
        EXPECT_EQ(stores.find_blob_in_any_store(Domain::kMods, sha1), data / ".store" / blob)
            << c.what;
        // Still the blob and the installed file, so leaving the store in place broke no link.
        EXPECT_EQ(fs::hard_link_count(base / "game" / "mods" / "a.jar"), 2u) << c.what;
      }
      if (c.legacy) {
        // When both old stores exist, the former one takes the default place, and the legacy one
        // then finds it occupied and stays.
        EXPECT_EQ(fs::exists(data / "store"), c.legacy_left) << c.what;
        if (!c.legacy_left) {
          EXPECT_EQ(read_file(stores.default_root() / "index.json"), "{}") << c.what;
        }
      }
    }
  }
}

TEST(ContentStores, RegisteredRootsWhoseFolderIsGoneAreDropped) {
  StoreWorld world;
  fs::create_directories(world.base / "kept");
  // Both paths are registered but only "kept" exists as a folder, so one root is to be dropped and
  // one retained.
  write_file(world.data / "store-roots.json", R"({"roots":[")" + (world.base / "gone").string() +
                                                  R"(",")" + (world.base / "kept").string() +
                                                  R"("]})");
  // The default root is part of the result although the registry file does not name it.
  EXPECT_EQ(world.stores.prune_registry(),
            (std::vector<fs::path>{world.stores.default_root(), world.base / "kept"}));
  // The missing root is removed from the file too, so the next start does not meet it again.
  EXPECT_EQ(read_file(world.data / "store-roots.json").find("gone"), std::string::npos);
}

}  // namespace
}  // namespace fernwick::store
