/*
 * Calls the store's commands by name with JSON payloads, compares the JSON or error text that
 * comes back, then checks the disk and the snapshot service for the effect. The fixture installs a
 * fake installations port, so ids resolve to two folders under a temporary home and the record
 * written by a restore is kept in memory. Tests set up files with the snapshot service or by hand,
 * issue commands, and read the state afterwards. Snapshot sweeps run inline, so no test waits for
 * a background thread.
 */
#include "store/store_commands.h"

#include <gtest/gtest.h>

#include "cancellation/cancellation_registry.h"
#include "store/installations_port.h"
#include "store/snapshots.h"
#include "core/runtime.h"
#include "serde/json.h"
#include "store_test_support.h"
#include "support/command_call.h"
#include "support/temp_home.h"
#include "util/file/data_dirs.h"

namespace fernwick::store {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using testing::tree_hashes;

/// Two installations under the temporary home; records what the restore wrote back.
class FakeInstallations final : public InstallationsPort {
 public:
  explicit FakeInstallations(fs::path base) : base_(std::move(base)) {}
  std::optional<std::vector<InstallationPlace>> list() const override {
    // Only these two ids resolve; the tests use "nobody" for an installation that is not listed.
    // The folders need not exist, because the list just builds their paths.
    return std::vector<InstallationPlace>{{"inst-a", base_ / "a"}, {"inst-b", base_ / "b"}};
  }
  // Returns raw JSON with version ahead of id. The restore test expects exactly this text as the
  // command's answer, so a change to the order here must be made there too.
  serde::RawJson apply_snapshot(const std::string& id, const Snapshot& snapshot) override {
    applied.push_back(id + "@" + snapshot.version);
    return {R"({"version":")" + snapshot.version + R"(","id":")" + id + "\"}"};
  }
  void set_content_count(const std::string&, std::string_view, std::uint64_t) override {}
  std::vector<std::string> applied;

 private:
  fs::path base_;
};

class StoreCommands : public test::TempHomeTest {
 protected:
  void SetUp() override {
    // A sibling of the data directory, so the game files never mix with the snapshots and stores
    // kept inside it.
    base_ = util::file::data_dirs().data_dir.parent_path() / "instances";
    // The fixture keeps its own shared handle to the fake, which lets a test read `applied` after
    // the command has used the port.
    fake_ = std::make_shared<FakeInstallations>(base_);
    set_installations_port(fake_);
    // The starter receives the sweep as a function and runs it on the calling thread, so the work
    // is finished when the starter returns.
    snapshots().set_sweep_starter([](std::function<void()> sweep) { sweep(); });
  }
  // The port is set through a free function and would outlive the fixture, so it is cleared after
  // each test.
  void TearDown() override { set_installations_port(nullptr); }

  command::Answer call(std::string_view name, std::string payload = "{}") {
    return test::call_command(store_commands(), name, std::move(payload), runtime_);
  }

  Runtime runtime_{2};
  fs::path base_;
  std::shared_ptr<FakeInstallations> fake_;
};

TEST_F(StoreCommands, RestoreBringsTheFilesBackWritesTheRecordAndClearsThePendingRollback) {
  write_file(base_ / "a" / "mods" / "m.jar", "mod");
  write_file(base_ / "a" / "config" / "c.txt", "config");
  // The map pairs each relative path with a content hash. Equality after the restore therefore
  // means that the deleted jar is back, the edited text is undone and no extra file remains.
  const auto before = tree_hashes(base_ / "a");
  const auto snapshot = snapshots().take({.installation_id = "inst-a",
                                          .game_dir = base_ / "a",
                                          .version = "1.20.1",
                                          .version_type = "release",
                                          .reason = "modpack_update"});
  // The pending rollback is a record of its own that refers to the snapshot by id. Restoring the
  // files alone would leave it listed, hence the check for an empty list further down.
  snapshots().record_pending({.installation_id = "inst-a",
                              .installation_name = "A",
                              .snapshot_id = snapshot.id,
                              .modpack_name = "P",
                              .applied_at = snapshot.created_at});
  fs::remove(base_ / "a" / "mods" / "m.jar");
  write_file(base_ / "a" / "config" / "c.txt", "changed");

  const auto listed = call("list_installation_snapshots", R"({"id":"inst-a"})");
  // The listing is the manifest followed by the worlds of its saves copy (none here).
  EXPECT_EQ(listed.body, "[" + serde::to_json(ListedSnapshot{snapshot, {}}) + "]");
  EXPECT_NE(call("pending_modpack_rollbacks").body.find("\"snapshot_id\":\"" + snapshot.id + "\""),
            std::string::npos);

  const auto restored = call("restore_installation_snapshot",
                             R"({"id":"inst-a","snapshotId":")" + snapshot.id + "\"}");
  ASSERT_EQ(restored.kind, command::Answer::Kind::kJson) << restored.body;
  EXPECT_EQ(restored.body, R"({"version":"1.20.1","id":"inst-a"})");  // as the record wrote it
  // One entry means the record was written once, with the version held in the snapshot.
  EXPECT_EQ(fake_->applied, std::vector<std::string>{"inst-a@1.20.1"});
  EXPECT_EQ(tree_hashes(base_ / "a"), before);
  EXPECT_EQ(call("pending_modpack_rollbacks").body, "[]");

  // Neither this installation nor the snapshot "1" exists; the message shows that the missing
  // installation is what gets reported.
  const auto unknown = call("restore_installation_snapshot", R"({"id":"nobody","snapshotId":"1"})");
  EXPECT_EQ(unknown.kind, command::Answer::Kind::kError);
  EXPECT_EQ(unknown.body, "Installation not found");
}

TEST_F(StoreCommands, HostileSnapshotIdsAreRefused) {
  write_file(base_ / "victim.txt", "v");
  // The last id passes through two layers of escaping: the C++ literal yields two backslashes,
  // which JSON decodes to one, so the command sees ..\x. The others cover the parent folder, an
  // empty name and a forward slash.
  for (const std::string id : {"..", "", "a/b", "..\\\\x"}) {
    for (const std::string name :
         {"delete_installation_snapshot", "restore_installation_snapshot"}) {
      const auto answer = call(name, R"({"id":"inst-a","snapshotId":")" + id + "\"}");
      EXPECT_EQ(answer.kind, command::Answer::Kind::kError) << name << " " << id;
      EXPECT_EQ(answer.body, "Invalid filename") << name << " " << id;
    }
  }
  EXPECT_EQ(read_file(base_ / "victim.txt"), "v");
}

TEST_F(StoreCommands, SweepRefusesWhileAnOperationRunsAndReportsWhatItFreed) {
  {
    // The registration counts as a running operation for as long as it lives. The block ends it,
    // so the same command succeeds right after.
    cancellation::CancelRegistration running("download-1");
    const auto refused = call("sweep_resource_store");
    EXPECT_EQ(refused.kind, command::Answer::Kind::kError);
    EXPECT_EQ(refused.body, "a download is currently in flight");
  }
  const auto swept = call("sweep_resource_store");
  EXPECT_EQ(swept.body, R"({"reaped":0,"reclaimed_bytes":0,"uris_pruned":0})");
  // With nothing stored the sizes are zero, yet store_count is 1 because the default store is
  // counted.
  const auto stats = call("get_resource_store_stats");
  EXPECT_EQ(
      stats.body,
      R"({"physical_bytes":0,"logical_bytes":0,"reclaimed_bytes":0,"file_count":0,"store_count":1,"unlinkable_installations":0})");
}

TEST_F(StoreCommands, TheLegacyStoreIsReportedAndDeleted) {
  // A missing legacy store is a normal answer (null) when asking for information, but an error
  // when asking for deletion.
  EXPECT_EQ(call("get_legacy_store_info").body, "null");
  EXPECT_EQ(call("delete_legacy_store").kind, command::Answer::Kind::kError);
  const auto legacy = util::file::data_dirs().data_dir / "store";
  write_file(legacy / "mods" / "x", "12345");
  EXPECT_EQ(call("get_legacy_store_info").body,
            R"({"path":)" + serde::to_json(legacy.string()) + R"(,"bytes":5})");
  EXPECT_EQ(call("delete_legacy_store").body, "null");
  EXPECT_FALSE(fs::exists(legacy));
}

TEST_F(StoreCommands, DismissingARollbackPrunesToTheThreeNewest) {
  // Each id doubles as created_at, which gives a clear age order: 10 is the oldest and 40 the
  // newest.
  for (const std::string id : {"10", "20", "30", "40"}) {
    write_file(snapshots().paths().snapshot_dir("inst-b", id) / "manifest.json",
               R"({"id":")" + id + R"(","installation_id":"inst-b","created_at":)" + id +
                   R"(,"reason":"modpack_update","version":"1","version_type":"release"})");
  }
  snapshots().record_pending({.installation_id = "inst-b",
                              .installation_name = "B",
                              .snapshot_id = "10",
                              .modpack_name = "P",
                              .applied_at = 10});
  EXPECT_EQ(call("dismiss_modpack_rollback", R"({"id":"inst-b"})").body, "null");
  EXPECT_FALSE(snapshots().read_pending("inst-b"));
  // Four snapshots went in and the pending one was the oldest; dismissing it brings the list down
  // to three.
  EXPECT_EQ(snapshots().list("inst-b").size(), 3u);
  write_file(base_ / "b" / "saves" / "w" / "level.dat", "1234567");
  EXPECT_EQ(call("installation_saves_size", R"({"id":"inst-b"})").body, "7");
  // An unknown installation gives size 0 here, whereas the restore command answers with an error.
  EXPECT_EQ(call("installation_saves_size", R"({"id":"nobody"})").body, "0");
}

}  // namespace
}  // namespace fernwick::store
