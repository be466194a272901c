// Co-op lobbies through the bridges of built launchers: a host and a player on one loopback
// co-op service with its tunnel endpoint, the lobby's mods on loopback content sources, the
// host's game the fake game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "nbt/server_list.h"
#include "support/fakes/content_services.h"
#include "support/fakes/fake_coop_service.h"
#include "support/fakes/fake_game_version.h"
#include "support/fernwick_account.h"
#include "support/files.h"
#include "support/installation_json.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"
#include "support/raw_client.h"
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

// A data folder whose product account is signed in and whose Modrinth is the loopback one.
void seed_signed_in_home(const fs::path& data, const std::string& token, const std::string& name,
                         const std::string& uuid, const std::string& modrinth_base) {
  write_file(data / "profiles.json", signed_in_fernwick_profiles(token, name, uuid).dump());
  write_file(data / "common.json",
             json{{"network_settings", {{"modrinth_base_url", modrinth_base}}}}.dump());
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
  seed_signed_in_home(data, "coop-token", "Player", "0b7c7d5e-1111-4222-8333-444455556666",
                      sources.modrinth_base());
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

// A Fabric installation as the player's disk holds it: installations.json naming it, and its
// mods folder with the content cache that remembers where each jar came from.
void seed_fabric_installation(const fs::path& data, const std::string& id,
                              const std::vector<std::pair<std::string, std::string>>& mods) {
  const fs::path game_dir = data / "games" / id;
  auto file = one_installation_file(id, "1.21.1", game_dir.string());
  file["installations"][0]["modloader"] = {{"type", "Fabric"}, {"version", "0.16.9"}};
  write_file(data / "installations.json", file.dump());
  json cache = json::object();
  for (const auto& [project, version] : mods) {
    const std::string jar = project + "-1.0.jar";
    write_file(game_dir / "mods" / jar, project + " jar");
    cache[jar] = {{"name", project},      {"version", "1.0"},     {"filesize", 0},
                  {"modified_at", 0},     {"source", "modrinth"}, {"project_id", project},
                  {"version_id", version}};
  }
  write_file(game_dir / "mods" / "handmade.jar", "no origin");
  write_file(game_dir / "mods" / ".mod_cache.json", cache.dump());
}

// The project ids of content entries, sorted: a folder lists its files in no fixed order.
std::vector<std::string> project_ids(const json& mods) {
  std::vector<std::string> out;
  for (const auto& mod : mods) out.push_back(mod.at("project_id").get<std::string>());
  std::ranges::sort(out);
  return out;
}

// What the host needs to play its Fabric installation: the fake version server serves 1.21.1
// (the fake game as its client), Fabric's profile and its libraries (the fake loader jar, whose
// Fabric main class starts the fake game).
void serve_playable_fabric(FakeVersionServer& versions) {
  serve_fake_game_versions(versions, FERNWICK_FAKE_GAME_JAR, {"1.21.1"});
  versions.server()
      .on("GET", "/v2/versions/loader/1.21.1/0.16.9/profile/json")
      .reply(FakeResponse::file(fs::path(FERNWICK_LOADER_FIXTURES) / "fabric_profile.json"));
  const std::string loader = read_file(FERNWICK_FAKE_LOADER_JAR);
  for (const char* path : {"/net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar",
                           "/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar"})
    versions.server().on("GET", path).reply(FakeResponse::text(200, loader));
}

// The host's data folder: the product account for the lobby, an offline account to play with.
void seed_host_home(const fs::path& data, const std::string& modrinth_base,
                    const std::string& versions_base) {
  auto profiles =
      signed_in_fernwick_profiles("host-token", "Hosty", "0b7c7d5e-aaaa-4222-8333-444455556666");
  const std::string offline = "0b7c7d5e-bbbb-4222-8333-444455556666";
  profiles["accounts"].push_back({{"type", "Free"},
                                  {"username", "Hosty"},
                                  {"unique_id", offline},
                                  {"played_time", 0},
                                  {"created_at", "2026-01-01T00:00:00Z"},
                                  {"last_played", nullptr}});
  profiles["current_profile"] = offline;
  write_file(data / "profiles.json", profiles.dump());
  write_file(data / "common.json", json{{"network_settings",
                                         {{"modrinth_base_url", modrinth_base},
                                          {"fabric_meta_base_url", versions_base},
                                          {"fabric_maven_base_url", versions_base}}}}
                                       .dump());
}

// What a player's game gets back from the host's LAN world for one line sent through the
// lobby's relay, or "<no answer>".
std::string through_the_relay(std::uint16_t port, const std::string& line) {
  RawConnection player(port);
  player.write(line + "\n");
  return player.read_until_closed_within(std::chrono::seconds(30)).value_or("<no answer>");
}

// The host opens a lobby for its Fabric installation and the lobby carries its mods; a player
// who holds one of them sees all three listed and installs exactly the two it lacks. The host's
// game opens its world to the network: the host's tunnel comes up at the service, and the
// player's connection to the lobby's address reaches the host's game and back. A join the
// service refuses is answered as refused, told to the page, and leaves the player outside.
TEST(CoopE2eTest, APlayerInstallsOnlyTheMissingModsPlaysThroughTheTunnelAndARefusalIsShown) {
  FakeCoopService service;
  FakeContentServices sources;
  for (const std::string project : {"alpha", "beta", "gamma"}) {
    sources.add_modrinth_project(
        project, {{.id = project.substr(0, 1) + "1",
                   .version_number = "1.0",
                   .files = {{.name = project + "-1.0.jar", .bytes = project + " jar"}},
                   .game_versions = {"1.21.1"}}});
  }
  FakeVersionServer versions{FERNWICK_VERSION_SOURCES};
  serve_playable_fabric(versions);
  const LauncherProcess::Environment env = {
      {"FERNWICK_HOST_MAP", service.host_map_text() + ";" + fake_game_host_map(versions.base()) +
                                "https://maven.fabricmc.net=" + versions.base() + ";" +
                                LauncherProcess::offline_host_map()}};

  TempHome host_home;
  const fs::path host_data = host_home.path() / ".fernwick";
  seed_host_home(host_data, sources.modrinth_base(), versions.base());
  seed_fabric_installation(host_data, "host-fabric",
                           {{"alpha", "a1"}, {"beta", "b1"}, {"gamma", "g1"}});
  LauncherProcess host({}, env);
  const fs::path host_log = LauncherProcess::log_file();
  LauncherEvents host_events(host);
  ASSERT_TRUE(eventually([&] { return host.client().call("has_launcher_start").body == "true"; },
                         "the host's launcher:start"));
  const auto created = host.client().call("create_lobby", R"({"installationId":"host-fabric"})");
  ASSERT_EQ(created.status, 200) << created.body;
  const auto create_requests =
      service.rest().requests(std::string(FakeCoopService::kPrefix) + "/lobbies");
  ASSERT_EQ(create_requests.size(), 1u);
  const auto sent = json::parse(create_requests[0].body).at("runtime");
  EXPECT_FALSE(sent.contains("kind")) << sent.dump();
  EXPECT_EQ(sent.at("loader"), (json{{"type", "fabric"}, {"version", "0.16.9"}}));
  EXPECT_EQ(project_ids(sent.at("mods")), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  const auto session_id = json::parse(created.body).at("session_id").get<std::string>();
  const auto hosted = json::parse(host.client().call("get_lobby_state").body);
  EXPECT_EQ(hosted.at("role"), "host");
  EXPECT_EQ(project_ids(hosted.at("runtime").at("mods")),
            (std::vector<std::string>{"alpha", "beta", "gamma"}));

  TempHome player_home;
  const fs::path player_data = player_home.path() / ".fernwick";
  seed_signed_in_home(player_data, "player-token", "Player", "0b7c7d5e-1111-4222-8333-444455556666",
                      sources.modrinth_base());
  seed_fabric_installation(player_data, "player-fabric", {{"alpha", "a1"}});
  LauncherProcess player({}, env);
  LauncherEvents player_events(player);
  const auto& client = player.client();
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "the player's launcher:start"));

  const auto joined = client.call("join_lobby", json{{"sessionId", session_id}}.dump());
  ASSERT_EQ(joined.status, 200) << joined.body;
  const auto lobby = json::parse(joined.body);
  EXPECT_EQ(lobby.at("role"), "player");
  EXPECT_EQ(lobby.at("runtime").at("kind"), "loader");
  EXPECT_EQ(project_ids(lobby.at("runtime").at("mods")),
            (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(json::parse(client.call("get_lobby_installation_options").body).at("options"),
            (json{{{"installation_id", "player-fabric"}, {"missing", 2}}}));

  const auto prepared = client.call("prepare_lobby_installation",
                                    R"({"installationId":"player-fabric","createNew":false})");
  ASSERT_EQ(prepared.status, 200) << prepared.body;
  std::vector<std::string> downloads;
  for (const auto& request : sources.server().requests()) {
    if (request.path.starts_with("/files/"))
      downloads.push_back(request.method + " " + request.path);
  }
  std::ranges::sort(downloads);
  EXPECT_EQ(downloads, (std::vector<std::string>{"GET /files/beta/beta-1.0.jar",
                                                 "GET /files/gamma/gamma-1.0.jar"}));
  const fs::path player_game = player_data / "games" / "player-fabric";
  EXPECT_EQ(read_file(player_game / "mods" / "alpha-1.0.jar"), "alpha jar");
  EXPECT_EQ(read_file(player_game / "mods" / "beta-1.0.jar"), "beta jar");
  EXPECT_EQ(read_file(player_game / "mods" / "gamma-1.0.jar"), "gamma jar");
  EXPECT_EQ(json::parse(client.call("get_lobby_state").body).at("installation_id"),
            "player-fabric");
  // The player's game lists the lobby's address first: that is where it connects.
  const std::string address = lobby.at("server_address");
  const auto servers = nbt::read_server_list(player_game / "servers.dat");
  ASSERT_FALSE(servers.empty());
  EXPECT_EQ(servers.front().ip, address);

  // The host plays; its game opens the world to the network on a port of its choosing.
  write_file(host_data / "games" / "host-fabric" / "fake-game-script.txt",
             "lan-world Hosty's world\nsleep 120000\n");
  ASSERT_TRUE(eventually(
      [&] { return host.client().call("get_minecraft_latest_version").body == "\"1.21.1\""; },
      "the host's version list"));
  ASSERT_EQ(host.client().call("start_minecraft", R"({"installation":"host-fabric"})").body,
            "null");
  const auto relay = service.player_port(address);
  ASSERT_TRUE(relay) << "the host's tunnel did not come up:\n" << read_file(host_log);
  EXPECT_EQ(service.tunnel_auths(),
            (std::vector<std::string>{R"({"host_token":"host-secret-)" + session_id +
                                      R"(","session_id":")" + session_id + R"(","type":"auth"})"}));
  EXPECT_EQ(through_the_relay(*relay, "hello from Player"),
            "Hosty's world heard: hello from Player\n");
  EXPECT_EQ(through_the_relay(*relay, "and again"), "Hosty's world heard: and again\n");
  ASSERT_TRUE(eventually(
      [&] {
        return json::parse(host.client().call("get_lobby_state").body).at("tunnel") ==
               json{{"state", "connected"}, {"players", 2}};
      },
      "the host's tunnel with two players"));
  EXPECT_TRUE(host_events.has("lobby:tunnel_state", json{{"state", "connecting"}}));
  // The game ends: the host's tunnel goes with it, the lobby stays.
  EXPECT_EQ(host.client().call("stop_minecraft", R"({"installation":"host-fabric"})").body, "null");
  EXPECT_TRUE(eventually(
      [&] {
        return json::parse(host.client().call("get_lobby_state").body).at("tunnel") ==
               json{{"state", "disconnected"}};
      },
      "the host's tunnel after the game"));
  EXPECT_TRUE(eventually([&] { return !service.player_port(address, {}); },
                         "the service's relay after the host's tunnel"));

  // The player leaves; the service now refuses a join for the mods, and says more it cannot read.
  ASSERT_EQ(client.call("leave_lobby").status, 200);
  service.set_join_answer(
      R"({"joined":false,"status":"WAITING","runtime":{"kind":"bogus","mc_version":"1.21.1"},)"
      R"("compatibility":{"compatible":false,"mismatches":[{"field":"mods","enforcement":"block"}]}})");
  const auto refused = client.call("join_lobby", json{{"sessionId", session_id}}.dump());
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(refused.body.find("lobby.error.modsMismatch"), std::string::npos) << refused.body;
  EXPECT_EQ(client.call("get_lobby_state").body, "null");
  ASSERT_TRUE(eventually([&] { return !player_events.payloads("lobby:join_rejected").empty(); },
                         "lobby:join_rejected"));
  const auto verdict = player_events.payloads("lobby:join_rejected").front();
  EXPECT_EQ(verdict.at("compatible"), false) << verdict.dump();
  ASSERT_EQ(verdict.at("mismatches").size(), 1u) << verdict.dump();
  EXPECT_EQ(verdict.at("mismatches")[0].at("field"), "mods");
  EXPECT_EQ(verdict.at("mismatches")[0].at("enforcement"), "block");
}

}  // namespace
}  // namespace fernwick::test
