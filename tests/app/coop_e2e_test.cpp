// Preparing an installation for a joined lobby through the bridge of the built launcher, with the
// lobby on a loopback co-op service and its mods on loopback content sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/fakes/content_services.h"
#include "support/fakes/fake_coop_service.h"
#include "support/fernwick_account.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json lobby_mod(const std::string& project, const std::string& version, const std::string& name) {
  return {{"source", "modrinth"},          {"project_id", project}, {"version_id", version},
          {"file_name", project + ".jar"}, {"name", name},          {"kind", "mod"}};
}

// The sources answer one honest mod, one whose file name climbs out of the mods folder and one
// whose published digest is not the file's: the preparation says the lobby's mods failed, the
// honest one is in place, and nothing is written outside the mods folder or left half-made.
TEST(CoopE2eTest, ModsTheSourcesAnswerWithHostileFilesFailThePreparationAndStayOut) {
  TempHome home;
  FakeContentServices sources;
  sources.add_modrinth_project("honest",
                               {{.id = "h1",
                                 .version_number = "1.0",
                                 .files = {{.name = "honest-1.0.jar", .bytes = "honest jar"}},
                                 .game_versions = {"1.21.1"}}});
  sources.add_modrinth_project("climber",
                               {{.id = "c1",
                                 .version_number = "1.0",
                                 .files = {{.name = "../x.jar", .bytes = "climbing jar"}},
                                 .game_versions = {"1.21.1"}}});
  sources.add_modrinth_project(
      "liar",
      {{.id = "l1",
        .version_number = "1.0",
        .files = {{.name = "liar-1.0.jar", .bytes = "liar jar", .sha1 = std::string(40, '0')}},
        .game_versions = {"1.21.1"}}});
  FakeCoopService service;
  const json runtime = {
      {"kind", "loader"},
      {"mc_version", "1.21.1"},
      {"loader", {{"type", "fabric"}, {"version", "0.16.9"}}},
      {"modpack", nullptr},
      {"mods",
       {lobby_mod("honest", "h1", "Honest Mod"), lobby_mod("climber", "c1", "Climbing Mod"),
        lobby_mod("liar", "l1", "Lying Mod")}}};
  service.put_lobby("abcdefghij12",
                    json{{"session_id", "abcdefghij12"},
                         {"status", "WAITING"},
                         {"runtime", runtime},
                         {"host_name", "Hosty"},
                         {"player_count", 1},
                         {"players", json::array()},
                         {"connect", {{"host", "abcdefghij12.play.fernwick.app"}, {"port", 25565}}}}
                        .dump());
  const fs::path data = home.path() / ".fernwick";
  write_file(
      data / "profiles.json",
      signed_in_fernwick_profiles("coop-token", "Player", "0b7c7d5e-1111-4222-8333-444455556666")
          .dump());
  write_file(data / "common.json",
             json{{"network_settings", {{"modrinth_base_url", sources.modrinth_base()}}}}.dump());
  LauncherProcess launcher({}, {{"FERNWICK_HOST_MAP", service.host_map_text() + ";" +
                                                          LauncherProcess::offline_host_map()}});
  const auto& client = launcher.client();
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  const auto joined = client.call("join_lobby", R"({"sessionId":"abcdefghij12"})");
  ASSERT_EQ(joined.status, 200) << joined.body;

  const auto prepared =
      client.call("prepare_lobby_installation", R"({"installationId":null,"createNew":true})");
  EXPECT_NE(prepared.status, 200);
  EXPECT_NE(prepared.body.find("lobby.error.modsInstallFailed"), std::string::npos)
      << prepared.body;

  const auto installations = json::parse(client.call("get_all_installations").body);
  ASSERT_EQ(installations.size(), 1u) << installations.dump();
  const fs::path game_dir = data / "installations" / installations[0].at("id").get<std::string>();
  EXPECT_EQ(read_file(game_dir / "mods" / "honest-1.0.jar"), "honest jar");
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    if (entry.is_regular_file() && entry.path().filename() != "honest-1.0.jar" &&
        (entry.path().extension() == ".jar" ||
         entry.path().filename().string().find("liar") != std::string::npos))
      files.push_back(entry.path().lexically_relative(home.path()).generic_string());
  }
  EXPECT_TRUE(files.empty()) << files.front();
  // A lobby whose mods failed does not take the installation.
  EXPECT_EQ(json::parse(client.call("get_lobby_state").body).value("installation_id", json()),
            json());
  // The installation is offered again with the two mods it lacks.
  const auto options = json::parse(client.call("get_lobby_installation_options").body);
  EXPECT_EQ(options.at("options"),
            (json{{{"installation_id", installations[0].at("id")}, {"missing", 2}}}));
}

}  // namespace
}  // namespace fernwick::test
