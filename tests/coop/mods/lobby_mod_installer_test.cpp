/*
 * Runs the lobby mod installer against a temporary game folder and a fake provider, then checks
 * three results: the returned names of failed entries, the emitted progress events and the
 * recorded origins. The Installer fixture wires these together, with its callbacks writing into
 * fields the tests read once the run has returned. A limit of one keeps the order of events and
 * origins fixed, while a higher limit calls for comparisons that ignore order.
 */
#include "coop/mods/lobby_mod_installer.h"

#include <gtest/gtest.h>

#include <mutex>

#include "support/fakes/coop_harness.h"
#include "support/fakes/fake_content_provider.h"
#include "support/files.h"

namespace fernwick::coop::mods {
namespace {

namespace fs = std::filesystem;
namespace providers = content::providers;

// Gives the lobby's file name and the version id different stems, "a.jar" and "a-v", so a test can
// tell which of them an installed file was named after.
api::ModRef entry(std::string project, std::string name,
                  api::ContentKind kind = api::ContentKind::kMod, std::string source = "modrinth") {
  return {std::move(source), project, project + "-v", project + ".jar", std::move(name), kind};
}

// Both callbacks capture this, so the fixture must not be relocated; the mutex member already
// rules out copying it.
struct Installer {
  Installer() {
    sources.provider = [this](std::string_view source) -> const providers::ModificationProvider* {
      // The match is exact, letter case included, and a null provider stands for an unknown
      // source.
      return source == "modrinth" ? &provider : nullptr;
    };
    // Origins are recorded on the blocking pool, a few at once.
    sources.record_origin = [this](const api::ModRef& e, const fs::path&,
                                   const providers::InstalledFile& installed) {
      std::lock_guard lock(origins_mutex);
      origins.push_back(e.project_id + "=" + installed.file_name);
    };
  }
  std::vector<std::string> run(std::vector<api::ModRef> missing, std::size_t limit = 1) {
    return h.run(install_lobby_mods(*h.coop, game.path(), std::move(missing), limit, sources));
  }
  test::CoopHarness h;
  test::TempFolder game;
  test::FakeContentProvider provider;
  LobbyContentSources sources;
  std::mutex origins_mutex;
  std::vector<std::string> origins;
};

// Each entry is announced once with the count before it and once with the count after it, so three
// entries give six events plus the closing "done". The second entry has no name, so its file name
// "b.jar" is shown instead.
TEST(LobbyModInstallerTest, ProgressFollowsEachEntryAndEndsWithDone) {
  Installer installer;
  EXPECT_TRUE(installer
                  .run({entry("a", "A"), entry("b", "", api::ContentKind::kResourcePack),
                        entry("c", "C", api::ContentKind::kShader)})
                  .empty());
  std::vector<std::string> progress;
  for (const auto& p : installer.h.events.payloads("lobby:mods")) progress.push_back(p.dump());
  EXPECT_EQ(progress, (std::vector<std::string>{
                          R"({"current":0,"name":"A","phase":"installing","total":3})",
                          R"({"current":1,"name":"A","phase":"installing","total":3})",
                          R"({"current":1,"name":"b.jar","phase":"installing","total":3})",
                          R"({"current":2,"name":"b.jar","phase":"installing","total":3})",
                          R"({"current":2,"name":"C","phase":"installing","total":3})",
                          R"({"current":3,"name":"C","phase":"installing","total":3})",
                          R"({"current":3,"name":"","phase":"done","total":3})",
                      }));
  // The content kind picks the folder, and the installed file carries the provider's name
  // "a-v.jar", not the "a.jar" of the lobby entry.
  EXPECT_TRUE(fs::exists(installer.game / "mods" / "a-v.jar"));
  EXPECT_TRUE(fs::exists(installer.game / "resourcepacks" / "b-v.jar"));
  EXPECT_TRUE(fs::exists(installer.game / "shaderpacks" / "c-v.jar"));
  EXPECT_EQ(installer.origins, (std::vector<std::string>{"a=a-v.jar", "b=b-v.jar", "c=c-v.jar"}));
}

// Whatever the kind, an entry the lobby shares that could not be installed is reported.
TEST(LobbyModInstallerTest, FailedModsPacksAndShadersAreAllReported) {
  Installer installer;
  const auto failures = installer.run({entry("bad-mod", "Broken mod"), entry("ok", "Fine"),
                                       entry("bad-pack", "Pack", api::ContentKind::kResourcePack),
                                       entry("bad-shader", "Shader", api::ContentKind::kShader),
                                       entry("x", "Capital", api::ContentKind::kMod, "Modrinth")},
                                      4);
  // With up to four installs at once the order of failures is not fixed, hence the sets. "Capital"
  // fails because its source "Modrinth" reaches the provider lookup unchanged and matches nothing
  // there.
  EXPECT_EQ(std::set<std::string>(failures.begin(), failures.end()),
            (std::set<std::string>{"Broken mod", "Pack", "Shader", "Capital"}));
  EXPECT_EQ(installer.h.events.payloads("lobby:mods").back()["phase"], "done");
  EXPECT_EQ(installer.origins, (std::vector<std::string>{"ok=ok-v.jar"}));
}

TEST(LobbyModInstallerTest, AFolderThatCannotBeMadeEndsThePreparation) {
  Installer installer;
  // A regular file cannot have children, so creating "file/game" fails before any entry can be
  // installed. That ends the whole call with an exception instead of a list of failed names.
  test::write_file(installer.game / "file", "a file where a folder goes");
  EXPECT_THROW(
      installer.h.run(install_lobby_mods(*installer.h.coop, installer.game / "file" / "game",
                                         {entry("a", "A")}, 1, installer.sources)),
      LobbyModsError);
  for (const auto& p : installer.h.events.payloads("lobby:mods")) EXPECT_NE(p["phase"], "done");
}

}  // namespace
}  // namespace fernwick::coop::mods
