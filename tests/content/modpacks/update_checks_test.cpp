/*
 * Checks which content updates are proposed and what progress is reported on the way. The fake
 * services are given projects with versions, and check() then runs check_content_updates over
 * installed entries, choosing a provider by source name and collecting progress in seen_. Entries
 * that cannot be checked must not disturb the others.
 */
#include "content/modpacks/update_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "content/search/provider_for_source.h"
#include "support/fakes/content_world.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::content::modpacks {
namespace {

using test::FakeContentVersion;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The number and file name are derived from the id but differ from it, so a proposal shows which
// field it was filled from.
FakeContentVersion dated(std::string id, std::string type, std::string date) {
  return {.id = id,
          .version_number = id + "-number",
          .version_type = std::move(type),
          .files = {{.name = id + ".jar", .bytes = "jar " + id}},
          .date = std::move(date)};
}

// An empty date string is still a date that is present; the reset removes it, leaving only the ids
// to compare versions by.
FakeContentVersion undated(std::string id, std::string type) {
  auto version = dated(id, std::move(type), "");
  version.date.reset();
  return version;
}

installations::content::ContentEntry entry(std::string id, std::optional<std::string> source,
                                           std::optional<std::string> project,
                                           std::optional<std::string> version) {
  installations::content::ContentEntry e;
  e.id = std::move(id);
  e.source = std::move(source);
  e.project_id = std::move(project);
  e.version_id = std::move(version);
  return e;
}

class UpdateChecksTest : public test::ContentWorldTest {
 protected:
  // Blocks until the whole check is done, so results and progress can be compared right after it
  // returns.
  std::vector<ContentUpdate> check(std::vector<installations::content::ContentEntry> entries) {
    return test::run_async(check_content_updates(
        std::move(entries),
        {.progress_id = "updates:mods:inst",
         .installation_id = "inst",
         .game_version = "1.20.1",
         .loader = "fabric",
         .provider = [](std::string_view source) -> const providers::ModificationProvider& {
           return search::provider_for_source(source);
         },
         .emit =
             [this](const providers::ModDownloadProgress& p) {
               // Progress may arrive from several threads; the tests take the same lock before
               // they read seen_.
               std::lock_guard lock(mutex_);
               seen_.push_back(p.phase + " " + std::to_string(p.current) + "/" +
                               std::to_string(p.total));
             }}));
  }
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

TEST_F(UpdateChecksTest, OnlyNewerVersionsAreProposedNeverADowngrade) {
  // Modrinth: a release from June, a beta from September the player runs, an old release.
  services.add_modrinth_project("sodium", {dated("june", "release", "2024-06-01T00:00:00Z"),
                                           dated("sept-beta", "beta", "2024-09-01T00:00:00.5Z"),
                                           dated("may", "release", "2024-05-01T00:00:00Z")});
  // CurseForge: the newest release has a lower id than the beta the player runs; no dates.
  services.add_curseforge_project("300", {undated("13", "release"), undated("20", "beta")});
  // a.jar moves from may to june. b.jar runs a September beta, newer than the latest release, so
  // june would be a downgrade. c.jar already has june. Without dates the ids decide: release 13 is
  // below d.jar's 20 but above e.jar's 12. f.jar has no project and is not checked.
  const auto updates = check(
      {entry("a.jar", "modrinth", "sodium", "may"),
       entry("b.jar", "modrinth", "sodium", "sept-beta"),
       entry("c.jar", "modrinth", "sodium", "june"), entry("d.jar", "curseforge", "300", "20"),
       entry("e.jar", "curseforge", "300", "12"), entry("f.jar", "modrinth", std::nullopt, "x")});
  // The order of proposals is left open. For CurseForge the file name, "13.jar", serves as the
  // version shown.
  EXPECT_THAT(updates, UnorderedElementsAre(
                           ContentUpdate{"a.jar", "sodium", "modrinth", "june-number", "june"},
                           ContentUpdate{"e.jar", "300", "curseforge", "13.jar", "13"}));
  std::lock_guard lock(mutex_);
  // Five checks give six messages: one at 0/5 before any has finished, and the last of the others
  // is "done 5/5". f.jar is missing from the total.
  ASSERT_EQ(seen_.size(), 6U);
  EXPECT_EQ(seen_.front(), "checking_updates 0/5");
  EXPECT_EQ(seen_.back(), "done 5/5");
}

TEST_F(UpdateChecksTest, AFailedCheckIsLoggedAndTheOthersStand) {
  services.add_modrinth_project("sodium", {dated("june", "release", "2024-06-01T00:00:00Z"),
                                           dated("may", "release", "2024-05-01T00:00:00Z")});
  // Must exist before the check runs in order to catch its warnings.
  test::LogCapture logs;
  // The first entry names a project the service does not have, the third a source spelt with a
  // capital letter, which matches no provider. Both fail on their own, and a.jar still gets its
  // update.
  const auto updates = check({entry("gone.jar", "modrinth", "missing", "v1"),
                              entry("a.jar", "modrinth", "sodium", "may"),
                              entry("odd.jar", "Modrinth", "sodium", "may")});
  EXPECT_THAT(updates,
              ElementsAre(ContentUpdate{"a.jar", "sodium", "modrinth", "june-number", "june"}));
  std::vector<std::string> warnings;
  for (const auto& record : logs.records()) {
    if (record.level == "warning") warnings.push_back(record.text);
  }
  // The warning has to carry the entry's id, or nobody could tell which file went unchecked.
  EXPECT_THAT(warnings, ::testing::Contains(::testing::HasSubstr("gone.jar")));
  EXPECT_THAT(warnings, ::testing::Contains(::testing::HasSubstr("Unknown source: Modrinth")));
}

TEST_F(UpdateChecksTest, NothingToCheckSendsOneDone) {
  EXPECT_TRUE(check({entry("plain.jar", std::nullopt, std::nullopt, std::nullopt)}).empty());
  std::lock_guard lock(mutex_);
  // A listener still gets its closing message, without a "checking_updates" before it.
  EXPECT_THAT(seen_, ElementsAre("done 0/0"));
}

}  // namespace
}  // namespace fernwick::content::modpacks
