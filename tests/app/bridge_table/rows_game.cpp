#include "app/bridge_table/bridge_table.h"

#include <cstdlib>
#include <sstream>

namespace fernwick::test::bridge {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// The machine's java, as a player picks it in the settings.
std::string machine_java() {
  std::stringstream path(std::getenv("PATH"));
  for (std::string folder; std::getline(path, folder, ':');) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / "java", ec))
      return fs::canonical(fs::path(folder) / "java", ec);
  }
  return "/usr/bin/java";
}

}  // namespace

// The version lists come from the fake version server: the fake game's "fake-1" is the only game
// version, the loader lists are those of 1.21.1.
Rows game_rows(const BridgeWorld&) {
  const json plain = {{"installation", Seeded::kPlain}};
  return {
      value("get_minecraft_versions", json::object()),
      value("get_minecraft_version", {{"version", "fake-1"}}),
      value("get_minecraft_latest_version", json::object()),
      value("get_modloader_support", json::object()),
      value("get_forge_versions", {{"version", "1.21.1"}}),
      value("get_neoforge_versions", {{"version", "1.21.1"}}),
      value("get_fabric_versions", {{"version", "1.21.1"}}),
      value("get_quilt_versions", {{"version", "1.21.1"}}),
      value("get_optifine_versions", {{"version", "1.21.1"}}),

      value("scan_java_installations", json::object()),
      value("check_java_path", {{"path", machine_java()}}),
      value("get_common_java", json::object()),
      value("get_host_info", json::object()),
      value("get_available_ram", json::object()),
      value("open_game_path", json::object()),

      // The fake game starts with the offline account and ends at once.
      value("start_minecraft", plain),
      value("get_running_games", json::object()),
      value("get_game_state", json::object()),
      value("get_game_output", plain),
      value("stop_minecraft", plain),
      value("start_minecraft_connected",
            {{"installation", Seeded::kPlain}, {"server", "play.example.net:25565"}}),
      value("stop_minecraft", plain),
      value("start_minecraft_with_profiler",
            {{"installation", Seeded::kPlain}, {"profiler", "jfr"}}),
      value("stop_minecraft", plain),
      // The page hands over the whole installation it shows.
      late(value("start_fast_minecraft", nullptr),
           [](const BridgeClient& client) {
             return json{{"fastInstallation",
                          json::parse(client.call("get_installation", R"({"id":"Plain"})").body)},
                         {"withOptifine", false}};
           }),
      value("stop_minecraft", plain),
  };
}

}  // namespace fernwick::test::bridge
