#include "support/fakes/fake_game_version.h"

#include <nlohmann/json.hpp>

#include "net/http/sha1.h"
#include "support/files.h"

namespace fernwick::test {

using nlohmann::json;

namespace {

json fake_version_file(const std::string& id, const std::string& jar,
                       const std::string& asset_index) {
  return {{"id", id},
          {"type", "release"},
          {"mainClass", "fake.FakeGame"},
          {"minecraftArguments",
           "--username ${auth_player_name} --version ${version_name} --uuid ${auth_uuid} "
           "--accessToken ${auth_access_token} --userType ${user_type}"},
          {"assets", "fake"},
          {"assetIndex",
           {{"id", "fake"},
            {"sha1", net::http::sha1_hex(asset_index)},
            {"size", asset_index.size()},
            {"totalSize", 0},
            {"url", "https://piston-meta.mojang.com/v1/packages/fake-index.json"}}},
          {"downloads",
           {{"client",
             {{"sha1", net::http::sha1_hex(jar)},
              {"size", jar.size()},
              {"url", "https://piston-data.mojang.com/v1/objects/fake/client.jar"}}}}},
          {"libraries", json::array()},
          {"releaseTime", "2024-08-08T11:00:00+00:00"},
          {"time", "2024-08-08T12:00:00+00:00"}};
}

}  // namespace

void serve_fake_game_version(FakeVersionServer& versions, const std::filesystem::path& jar_path) {
  serve_fake_game_versions(versions, jar_path, {kFakeGameVersion});
}

void serve_fake_game_versions(FakeVersionServer& versions, const std::filesystem::path& jar_path,
                              const std::vector<std::string>& ids) {
  const std::string jar = read_file(jar_path);
  const std::string asset_index = R"({"objects": {}})";
  auto& server = versions.server();
  json entries = json::array();
  for (const auto& id : ids) {
    const std::string version_text = fake_version_file(id, jar, asset_index).dump();
    const std::string path = "/v1/packages/fake/" + id + ".json";
    entries.push_back({{"id", id},
                       {"type", "release"},
                       {"url", "https://piston-meta.mojang.com" + path},
                       {"time", "2024-08-08T12:00:00+00:00"},
                       {"releaseTime", "2024-08-08T11:00:00+00:00"},
                       {"sha1", net::http::sha1_hex(version_text)},
                       {"complianceLevel", 1}});
    server.on("GET", path).reply(FakeResponse::json(version_text));
  }
  const json list = {{"latest", {{"release", ids.front()}, {"snapshot", ids.front()}}},
                     {"versions", entries}};
  server.on("GET", FakeVersionServer::kGameList).reply(FakeResponse::json(list.dump()));
  server.on("GET", "/v1/packages/fake-index.json").reply(FakeResponse::json(asset_index));
  server.on("GET", "/v1/objects/fake/client.jar").reply(FakeResponse::text(200, jar));
  server.on("GET", kRuntimeIndexPath).reply(FakeResponse::json(R"({"linux": {}})"));
}

std::string fake_game_host_map(const std::string& base) {
  std::string map;
  for (const char* origin :
       {"https://piston-meta.mojang.com", "https://piston-data.mojang.com",
        "https://launchermeta.mojang.com", "https://libraries.minecraft.net",
        "https://resources.download.minecraft.net", "https://api.fernwick.app"}) {
    map += std::string(origin) + "=" + base + ";";
  }
  return map;
}

}  // namespace fernwick::test
