/*
 * Drives StoreWrite from begin() through write() to finish(), abort() or plain destruction, then
 * checks the destination, the store and its index. Each test builds its own StoreWorld, so no blob
 * or index entry passes from one to another. A domain together with linking makes a write a stored
 * one; without either, only the destination is written. Sweeps double as a probe, since they are
 * expected to throw while a stored write is open.
 */
#include "store/store_write.h"

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "serde/json.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace fernwick::store {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using testing::StoreWorld;

TEST(StoreWrite, ADownloadIntoAServedFolderBecomesALinkedBlob) {
  StoreWorld world;
  const auto dest = world.game_a / "mods" / "dl.jar";
  auto write = StoreWrite::begin(world.stores, dest, Domain::kMods, true);
  ASSERT_TRUE(write.stored());
  write.write("down");
  // While the download runs, no sweep may look at the store.
  EXPECT_THROW(world.stores.sweep_every_store(false), StoreError);
  write.write("loaded");
  const auto sha1 = write.finish();
  ASSERT_TRUE(sha1);
  EXPECT_EQ(*sha1, *sha1_of_file(dest));
  EXPECT_EQ(read_file(dest), "downloaded");
  const auto store = world.stores.open(world.stores.default_root());
  // Equal bytes would also pass for a copy; equivalent() holds only when both paths resolve to one
  // file, as a hard link does.
  EXPECT_TRUE(fs::equivalent(dest, store->blob_path(Domain::kMods, *sha1)));
  EXPECT_EQ(store->index().resources.at(*sha1).file_name, "dl.jar");
  // `write` is still in scope here, so it is finish() and not the destructor that lets sweeps run
  // again.
  EXPECT_NO_THROW(world.stores.sweep_every_store(false));
}

// A writer that hashes the bytes itself names the blob with the digest it hands over; without
// one the output cannot be named, and nothing is left of it.
TEST(StoreWrite, AnOutputHashedByItsWriterIsNamedByTheDigestItHandsOver) {
  StoreWorld world;
  const auto dest = world.game_a / "mods" / "dl.jar";
  auto write =
      StoreWrite::begin(world.stores, dest, Domain::kMods, true, StoreWrite::Hashing::kByWriter);
  ASSERT_TRUE(write.stored());
  write.write("downloaded");
  // Under kByWriter the written bytes alone yield no digest; it stays empty until
  // set_content_sha1() is called, which has to come before finish().
  EXPECT_EQ(write.content_sha1(), std::nullopt);
  const std::string sha1 = net::http::sha1_hex("downloaded");
  write.set_content_sha1(sha1);
  EXPECT_EQ(write.finish(), sha1);
  const auto store = world.stores.open(world.stores.default_root());
  EXPECT_TRUE(fs::equivalent(dest, store->blob_path(Domain::kMods, sha1)));

  const auto unnamed = world.game_b / "mods" / "dl.jar";
  // The bytes match the blob stored above, yet finish() must still throw, because without a digest
  // nothing ties them to it.
  auto nameless = StoreWrite::begin(world.stores, unnamed, Domain::kMods, true,
                                    StoreWrite::Hashing::kByWriter);
  nameless.write("downloaded");
  EXPECT_THROW(nameless.finish(), StoreError);
  EXPECT_FALSE(fs::exists(unnamed));
  for (const auto& entry : fs::recursive_directory_iterator(store->root() / "mods"))
    EXPECT_FALSE(entry.path().filename().string().starts_with("incoming")) << entry.path();
}

// Deferred, the files are in place at once and reach the disk with the operation's run(); the
// index, which must name only flushed blobs, is still written when a blob went in between (a
// sweep took it), instead of failing for good.
TEST(StoreWrite, DeferredWritesAreInPlaceAtOnceAndFlushedTogether) {
  StoreWorld world;
  DeferredFlush deferred;
  const auto jar = world.game_a / "mods" / "a.jar";
  const auto config = world.game_a / "config" / "a.toml";
  for (const auto& [dest, domain] :
       {std::pair{jar, std::optional(Domain::kMods)}, std::pair{config, std::optional<Domain>()}}) {
    auto write = StoreWrite::begin(world.stores, dest, domain, true);
    write.write("bytes of " + dest.filename().string());
    write.finish(&deferred);
  }
  EXPECT_EQ(read_file(jar), "bytes of a.jar");
  EXPECT_EQ(read_file(config), "bytes of a.toml");
  EXPECT_NO_THROW(deferred.run());
  EXPECT_NO_THROW(deferred.run());  // nothing left to flush

  const auto store = world.stores.open(world.stores.default_root());
  auto other =
      StoreWrite::begin(world.stores, world.game_b / "mods" / "b.jar", Domain::kMods, true);
  other.write("b");
  const auto sha1 = *other.finish(&deferred);
  // The blob is removed between finish() and run(), the gap in which its flush is still owed.
  fs::remove(store->blob_path(Domain::kMods, sha1));
  store->flush();
  const auto on_disk =
      serde::from_json<StoreIndex>(read_file(world.stores.default_root() / "index.json"));
  EXPECT_TRUE(on_disk.resources.contains(*sha1_of_file(jar)));
  EXPECT_NO_THROW(deferred.run());
}

TEST(StoreWrite, WithoutLinkingOrDomainTheDestinationIsWrittenDirectly) {
  StoreWorld world;
  // Each pair lacks one of the two conditions for a stored write: the first has a domain but no
  // linking, the second linking but no domain.
  for (const auto& [domain, link] :
       {std::pair{std::optional(Domain::kMods), false}, std::pair{std::optional<Domain>(), true}}) {
    const auto dest = world.game_a / "config" / "x.json";
    auto write = StoreWrite::begin(world.stores, dest, domain, link);
    EXPECT_FALSE(write.stored());
    write.write("{}");
    EXPECT_EQ(write.finish(), std::nullopt);
    EXPECT_EQ(read_file(dest), "{}");
    // A count of 1 means no second name, such as a blob, shares the file.
    EXPECT_EQ(fs::hard_link_count(dest), 1u);
  }
}

TEST(StoreWrite, AnAbortedOrAbandonedDownloadLeavesNothing) {
  StoreWorld world;
  {
    auto write =
        StoreWrite::begin(world.stores, world.game_a / "mods" / "a.jar", Domain::kMods, true);
    write.write("partial");
    write.abort();
  }
  {
    // No abort() here: leaving the scope unfinished has to clean up just as well.
    auto write =
        StoreWrite::begin(world.stores, world.game_a / "mods" / "b.jar", Domain::kMods, true);
    write.write("partial");
  }
  // tree_hashes() gives an empty map for a missing folder too, so this holds whether or not "mods"
  // was created.
  EXPECT_TRUE(testing::tree_hashes(world.stores.default_root() / "mods").empty());
  EXPECT_FALSE(fs::exists(world.game_a / "mods" / "a.jar"));
  EXPECT_NO_THROW(world.stores.sweep_every_store(false));
}

TEST(StoreWrite, AFileAlreadyAtTheDestinationStaysWholeUntilTheNewOneIsFinished) {
  StoreWorld world;
  const auto dest = world.game_a / "config" / "options.json";
  test::write_file(dest, "old");
  {
    auto write = StoreWrite::begin(world.stores, dest, std::nullopt, false);
    write.write("half");
    EXPECT_EQ(read_file(dest), "old");
    write.abort();
  }
  EXPECT_EQ(read_file(dest), "old");
  // Begins again on the same destination, which the aborted attempt must not have blocked or
  // altered.
  auto write = StoreWrite::begin(world.stores, dest, std::nullopt, false);
  write.write("new");
  EXPECT_EQ(read_file(dest), "old");
  write.finish();
  EXPECT_EQ(read_file(dest), "new");
  // Nothing but the destination is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest.parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace fernwick::store
