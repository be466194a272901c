/*
 * Checks how an installed modpack moves from one version to another: planning, applying, rolling
 * back, unlinking and cancelling. SetUp publishes two versions and install_v1() installs the older
 * one as the starting point. plan_modpack_update fetches the target archive, stages it and reports
 * the differences; run_modpack_transaction, called through update(), applies them and can use the
 * staged archive. The two contend for one lock per installation and ask for their cancel token
 * once they hold it. Results are read from the game folder, the lock file, the registry record and
 * the pending snapshot.
 */
#include "content/modpacks/modpack_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "cancellation/cancellation_registry.h"
#include "content/modpacks/modpack_install.h"
#include "content/modpacks/modpack_lock.h"
#include "installations/content/content_cache.h"
#include "modpack_world.h"
#include "support/log_capture.h"
#include "support/run_async.h"
#include "support/wait_until.h"

namespace fernwick::content::modpacks {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

class ModpackUpdateTest : public ModpackWorldTest {
 protected:
  void SetUp() override {
    ModpackWorldTest::SetUp();
    // A skip in the base class ends only the base's SetUp, so this one has to stop by itself
    // before it uses a world that was not set up.
    if (IsSkipped()) return;
    // Version 1: sodium and lithium; version 2: sodium updated, lithium gone, iris new.
    v1_ =
        zip_of({{"modrinth.index.json",
                 index_of({{"AANobbMI", "s1", "sodium-1.jar"}, {"gvQqBUqZ", "l1", "lithium-1.jar"}})
                     .dump()},
                {"overrides/config/pack.toml", "v1 config"}});
    // pack.toml has the same path in both versions but other text, so a test can tell whether the
    // override was replaced.
    v2_ = zip_of(
        {{"modrinth.index.json",
          index_of({{"AANobbMI", "s2", "sodium-2.jar"}, {"YL57xq9U", "i2", "iris-2.jar"}}).dump()},
         {"overrides/config/pack.toml", "v2 config"}});
    services.add_modrinth_project(
        "pack1", {pack_version("v1", "1.0.0", v1_), pack_version("v2", "2.0.0", v2_)});
  }

  // Names v1 outright because v2 is published as well. Nothing is caught here: a failed install
  // throws and fails the test at once, unlike update(), which returns the error as text.
  installations::registry::Installation install_v1() {
    return fernwick::test::run_async(install_modpack_impl({.source = "modrinth",
                                                           .modpack_id = "pack1",
                                                           .modpack_name = "Pack",
                                                           .version_id = "v1"},
                                                          cancel_.token(), context()))
        .installation;
  }
  // Gives "ok" or the text of the failure. updated_ is assigned on success alone, so after an
  // error it still holds what an earlier call left.
  std::string update(const std::string& id, std::optional<std::string> version) {
    try {
      updated_ = fernwick::test::run_async(
                     run_modpack_transaction(id, std::move(version), false, cancel(), context()))
                     .installation;
      return "ok";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  fs::path game(const installations::registry::Installation& i) const { return instances() / i.id; }
  // Counts requests by the path the archive is served under; "2.0.0" looks at
  // /files/pack1/pack-2.0.0.mrpack.
  std::size_t archive_downloads(const std::string& number) {
    return services.server().count("/files/pack1/pack-" + number + ".mrpack");
  }
  // The player's own files beside the pack.
  void add_player_files(const fs::path& game_dir) {
    // The only file under saves, and its eight bytes are the saves_size_bytes the plan test
    // expects.
    fernwick::test::write_file(game_dir / "saves" / "World" / "level.dat", "my world");
    fernwick::test::write_file(game_dir / "options.txt", "fov:90");
    fernwick::test::write_file(game_dir / "mods" / "my-own-mod.jar", "mine");
  }

  // The raw archives are kept so that a test can serve them again under other conditions.
  std::string v1_, v2_;
  std::optional<installations::registry::Installation> updated_;
};

TEST_F(ModpackUpdateTest, PlanThenApplyReusesTheStagedArchiveAndKeepsThePlayersChoices) {
  const auto installed = install_v1();
  const auto dir = game(installed);
  add_player_files(dir);
  // The player disabled sodium and dropped a jar of their own under iris's future name.
  fs::rename(dir / "mods" / "sodium-1.jar", dir / "mods" / "sodium-1.jar.disabled");
  fernwick::test::write_file(dir / "mods" / "iris-2.jar", "the player's iris");

  const auto plan =
      fernwick::test::run_async(plan_modpack_update(installed.id, "v2", cancel(), context()));
  EXPECT_EQ(plan.current_version_id, "v1");
  EXPECT_EQ(plan.target_version_id, "v2");
  EXPECT_EQ(plan.current_loader, "fabric");
  // The lock file written by the install is still there, so the plan reads the current state from
  // it and has nothing to infer.
  EXPECT_FALSE(plan.inferred_current_state);
  // iris counts as added although a file of that name already lies in mods: the plan compares the
  // two pack versions, not the folder.
  ASSERT_THAT(plan.added, SizeIs(1));
  EXPECT_EQ(plan.added[0].filename, "iris-2.jar");
  // The old and new jar differ in name and version and share just the project id, so that is what
  // pairs them. The player's .disabled suffix must not turn the update into a removal and an
  // addition.
  ASSERT_THAT(plan.updated, SizeIs(1));
  EXPECT_EQ(plan.updated[0].from_version, "s1");
  EXPECT_EQ(plan.updated[0].to_version, "s2");
  ASSERT_THAT(plan.removed, SizeIs(1));
  EXPECT_EQ(plan.removed[0].filename, "lithium-1.jar");
  EXPECT_EQ(plan.saves_size_bytes, 8U);
  EXPECT_EQ(archive_downloads("2.0.0"), 1U);

  ASSERT_EQ(update(installed.id, "v2"), "ok");
  EXPECT_EQ(archive_downloads("2.0.0"), 1U);  // the staged archive served the update
  EXPECT_EQ(updated_->linked_modpack->version_id, "v2");

  const auto files = files_below(dir);
  // The player's choice moves to the new file name: sodium-1.jar.disabled becomes
  // sodium-2.jar.disabled, and no enabled copy may appear next to it.
  EXPECT_EQ(files.at("mods/sodium-2.jar.disabled"), mod_bytes("AANobbMI", "s2"));
  EXPECT_FALSE(files.contains("mods/sodium-2.jar"));
  EXPECT_FALSE(files.contains("mods/lithium-1.jar"));
  EXPECT_EQ(files.at("mods/iris-2.jar"), mod_bytes("YL57xq9U", "i2"));
  EXPECT_EQ(files.at("mods/my-own-mod.jar"), "mine");
  EXPECT_EQ(files.at("saves/World/level.dat"), "my world");
  EXPECT_EQ(files.at("config/pack.toml"), "v2 config");
  // The folder between the backup root and the file name is not fixed here, so the entry is
  // searched by prefix, suffix and bytes instead of by its full path.
  bool iris_kept = false;
  for (const auto& [path, bytes] : files) {
    iris_kept |= path.starts_with(".fernwick-user-backup/") && path.ends_with("/iris-2.jar") &&
                 bytes == "the player's iris";
  }
  EXPECT_TRUE(iris_kept);
  EXPECT_EQ(read_modpack_lock(dir)->version_id, "v2");
  EXPECT_FALSE(
      fs::exists(home() / ".fernwick" / "staging" / store::installation_folder_key(installed.id)));
  // A successful update leaves its snapshot pending, while the rolled-back one in the next test
  // leaves none.
  EXPECT_TRUE(snapshots_.read_pending(installed.id));
}

TEST_F(ModpackUpdateTest, FailedUpdateRollsBackToTheSameTreeSavesIncluded) {
  const auto installed = install_v1();
  const auto dir = game(installed);
  add_player_files(dir);
  // Taken after the player's files were added, so the later comparison covers saves and options as
  // well as the pack.
  const auto before = files_below(dir);
  // Half-way through, one file of the new version is gone from the CDN.
  services.server().on("GET", "/cdn/data/YL57xq9U/*").reply(FakeResponse::status_only(404));

  const auto answer = update(installed.id, "v2");
  // A message key, then a bar, then the cause. The key tells that the old state was restored.
  EXPECT_THAT(
      answer,
      StartsWith("modpack.update.rolledBack|Failed to download modpack file mods/iris-2.jar"));
  // Comparing whole maps also catches leftovers such as a sodium-2.jar that arrived before iris
  // failed, or a backup folder.
  EXPECT_EQ(files_below(dir), before);
  const auto record = service_.find(installed.id);
  EXPECT_EQ(record->linked_modpack->version_id, "v1");
  EXPECT_FALSE(snapshots_.read_pending(installed.id));
  const auto done = events.payloads("mod-download:progress").back();
  EXPECT_EQ(done["phase"], "done");
}

TEST_F(ModpackUpdateTest, WithoutALockFileThePlayersModsAreMovedAsideNotDeleted) {
  const auto installed = install_v1();
  const auto dir = game(installed);
  add_player_files(dir);
  fs::remove(dir / ".fernwick-modpack.json");
  // The content cache knows sodium as the pack's project; the player's own jar it knows not.
  installations::content::CacheMap cache;
  // The project id is what ties this jar to the pack now that the lock file is gone; the entry
  // below has none, so the update cannot know whose jar that is.
  cache["sodium-1.jar"] = {.name = "Sodium", .version = "1", .project_id = "AANobbMI"};
  cache["my-own-mod.jar"] = {.name = "Mine", .version = "?"};
  installations::content::save_cache(dir / "mods", installations::content::kMods, cache);

  ASSERT_EQ(update(installed.id, "v2"), "ok");
  const auto files = files_below(dir);
  EXPECT_FALSE(files.contains("mods/sodium-1.jar"));
  EXPECT_EQ(files.at("mods/sodium-2.jar"), mod_bytes("AANobbMI", "s2"));
  // With a lock file the same jar stays in mods. Without one it may be the pack's, so a copy with
  // the player's bytes has to turn up in the backup folder.
  bool mine_kept = false;
  for (const auto& [path, bytes] : files) {
    mine_kept |= path.starts_with(".fernwick-user-backup/") && path.ends_with("/my-own-mod.jar") &&
                 bytes == "mine";
  }
  EXPECT_TRUE(mine_kept);
}

TEST_F(ModpackUpdateTest, UnknownVersionChangesNothingAndUnlinkEndsTheLink) {
  const auto installed = install_v1();
  const auto dir = game(installed);
  const auto before = files_below(dir);
  // The plain cause without a rollback key: the version is looked up before anything is changed,
  // so there is nothing to undo.
  EXPECT_EQ(update(installed.id, "v9"), "Version v9 not found");
  EXPECT_EQ(files_below(dir), before);

  unlink_modpack_impl(service_, installed.id);
  EXPECT_FALSE(service_.find(installed.id)->linked_modpack);
  // v2 does exist, so the refusal comes from the missing link and not from the version.
  EXPECT_EQ(update(installed.id, "v2"), "Installation is not linked to a modpack");
  try {
    unlink_modpack_impl(service_, "missing");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Installation not found");
  }
}

TEST_F(ModpackUpdateTest, ACancelReachesTheRunningPlanNotTheUpdateWaitingBehindIt) {
  const auto installed = install_v1();
  const auto dir = game(installed);
  // The plan's archive download hangs until it is cancelled; the update's comes at once.
  const std::string archive = "/files/pack1/pack-2.0.0.mrpack";
  // The replies on one route are used in turn, so the first request, the plan's, waits 30 seconds
  // and the second is answered at once. Starting the update first would swap them.
  services.server()
      .on("GET", archive)
      .reply(FakeResponse::text(200, v2_).after(std::chrono::seconds(30)))
      .reply(FakeResponse::text(200, v2_));

  // Both on one thread, as the launcher's tasks of one installation meet at its lock.
  boost::asio::io_context io;
  // Both are registered under the same installation id, so a cancel by that id can tell them apart
  // only by which one has taken its token, and that happens under the lock.
  LateCancelRegistration plan_cancel(installed.id);
  LateCancelRegistration update_cancel(installed.id);
  std::string plan_outcome;
  std::string update_outcome;
  // Makes a completion handler that stores "ok" or the error text. The second parameter is auto
  // because the plan and the transaction return different types. An empty string means not
  // finished yet.
  const auto outcome_into = [](std::string& outcome) {
    return [&outcome](std::exception_ptr failure, auto) {
      try {
        if (failure) std::rethrow_exception(failure);
        outcome = "ok";
      } catch (const std::exception& e) {
        outcome = e.what();
      }
    };
  };
  boost::asio::co_spawn(
      io, plan_modpack_update(installed.id, "v2", plan_cancel.once_locked(), context()),
      outcome_into(plan_outcome));
  // Once the server has seen the archive request, the plan holds the lock and is in the middle of
  // its download. Starting the update earlier could let it get there first.
  ASSERT_TRUE(fernwick::test::wait_until([&] {
    io.poll();
    return services.server().count(archive) > 0;
  }));
  boost::asio::co_spawn(
      io,
      run_modpack_transaction(installed.id, "v2", false, update_cancel.once_locked(), context()),
      outcome_into(update_outcome));
  while (io.poll() > 0) {
  }  // the update is now waiting for the installation's lock
  cancellation::cancel_operation(installed.id);
  // Keeps polling, since the cancelled plan must first unwind and release the lock before the
  // update can go on.
  ASSERT_TRUE(fernwick::test::wait_until([&] {
    io.poll();
    return !plan_outcome.empty() && !update_outcome.empty();
  }));

  EXPECT_EQ(plan_outcome, "cancelled");
  EXPECT_EQ(update_outcome, "ok");
  EXPECT_EQ(read_modpack_lock(dir)->version_id, "v2");
  EXPECT_EQ(service_.find(installed.id)->linked_modpack->version_id, "v2");
}

TEST_F(ModpackUpdateTest, APlanSaysDoneOnceTheVersionIsFetchedAndKeepsItsArchiveWhenFilesFail) {
  const auto installed = install_v1();
  auto index = index_of({{"AANobbMI", "s3", "sodium-3.jar"}});
  index["files"][0]["path"] = "../outside.jar";  // read only by the file resolution
  const auto v3 = zip_of({{"modrinth.index.json", index.dump()}});
  // The project is declared anew with v1 and v3, so the list still has the installed version in
  // it.
  services.add_modrinth_project(
      "pack1", {pack_version("v1", "1.0.0", v1_), pack_version("v3", "3.0.0", v3)});
  // Drops the events of the install, whose own "done" would otherwise satisfy the check below.
  events.clear();

  const auto answer =
      fernwick::test::failure_of(plan_modpack_update(installed.id, "v3", cancel(), context()));
  EXPECT_EQ(answer, "Invalid path in modpack: ../outside.jar");
  std::vector<std::string> phases;
  for (const auto& p : events.payloads("mod-download:progress"))
    phases.push_back(p["phase"].get<std::string>());
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.back(), "done");
  const auto staging =
      home() / ".fernwick" / "staging" / store::installation_folder_key(installed.id);
  // The archive stays staged byte for byte, so a later attempt need not fetch it again, but no
  // staged.json is written when resolving the files fails.
  EXPECT_EQ(fernwick::test::read_file(staging / "modpack.archive"), v3);
  EXPECT_FALSE(fs::exists(staging / "staged.json"));
}

TEST_F(ModpackUpdateTest, ARestoreThatFailsTooIsLoggedAndAnswered) {
  const auto installed = install_v1();
  // The snapshot goes missing while the update runs; then a file of the new version fails.
  services.server().on("GET", "/cdn/data/YL57xq9U/*").reply_with([](const auto&) {
    // Runs while iris is being fetched, when the snapshot has already been taken, so the rollback
    // finds nothing to restore from. The error code keeps remove_all from throwing inside the
    // server's handler.
    std::error_code ignored;
    fs::remove_all(store::content_stores().snapshots_root(), ignored);
    return FakeResponse::status_only(404);
  });
  fernwick::test::LogCapture log;

  const auto answer = update(installed.id, "v2");
  // The answer still names the failure that started the rollback; why the restore failed goes to
  // the log.
  EXPECT_EQ(answer,
            "modpack.update.rollbackFailed|Failed to download modpack file mods/iris-2.jar: HTTP "
            "404 Not Found");
  std::vector<std::string> errors;
  for (const auto& record : log.records()) {
    if (record.level == "error") errors.push_back(record.text);
  }
  // Exactly one error record, so the failed restore is neither swallowed nor reported twice.
  ASSERT_THAT(errors, SizeIs(1));
  EXPECT_THAT(errors[0], StartsWith("Modpack rollback failed for " + installed.id + ": "));
}

}  // namespace
}  // namespace fernwick::content::modpacks
