#include "support/fakes/fake_game_version.h"

#include <nlohmann/json.hpp>

#include "net/http/sha1.h"
#include "support/files.h"

namespace fernwick::test {

using nlohmann::json;

namespace {

/// The version file of the fake game under `id`, with `game_arguments` as its argument part.
json fake_version_file(const std::string& id, const std::string& jar, const std::string& index,
                       const json& game_arguments) {
  json version = {{"id", id},
                  {"type", "release"},
                  {"mainClass", "fake.FakeGame"},
                  {"assets", "fake"},
                  {"assetIndex",
                   {{"id", "fake"},
                    {"sha1", net::http::sha1_hex(index)},
                    {"size", index.size()},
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
  version.update(game_arguments);
  return version;
}

json list_entry(const std::string& id, const std::string& version_text) {
  return {{"id", id},
          {"type", "release"},
          {"url", "https://piston-meta.mojang.com/v1/packages/fake/" + id + ".json"},
          {"time", "2024-08-08T12:00:00+00:00"},
          {"releaseTime", "2024-08-08T11:00:00+00:00"},
          {"sha1", net::http::sha1_hex(version_text)},
          {"complianceLevel", 1}};
}

}  // namespace

void serve_fake_game_version(FakeVersionServer& versions, const std::filesystem::path& jar_path,
                             bool with_modern) {
  const std::string jar = read_file(jar_path);
  const std::string asset_index = R"({"objects": {}})";
  const json version = fake_version_file(
      kFakeGameVersion, jar, asset_index,
      {{"minecraftArguments",
        "--username ${auth_player_name} --version ${version_name} --uuid ${auth_uuid} "
        "--accessToken ${auth_access_token} --userType ${user_type}"}});
  const std::string version_text = version.dump();
  json list = {{"latest", {{"release", kFakeGameVersion}, {"snapshot", kFakeGameVersion}}},
               {"versions", {list_entry(kFakeGameVersion, version_text)}}};
  std::string modern_text;
  if (with_modern) {
    const json game = {
        "--username",
        "${auth_player_name}",
        "--version",
        "${version_name}",
        "--uuid",
        "${auth_uuid}",
        "--accessToken",
        "${auth_access_token}",
        "--userType",
        "${user_type}",
        {{"rules", {{{"action", "allow"}, {"features", {{"has_custom_resolution", true}}}}}},
         {"value", {"--width", "${resolution_width}"}}}};
    modern_text =
        fake_version_file(
            kModernFakeGameVersion, jar, asset_index,
            {{"arguments",
              {{"jvm", {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"}},
               {"game", game}}}})
            .dump();
    list["versions"].push_back(list_entry(kModernFakeGameVersion, modern_text));
  }
  auto& server = versions.server();
  server.on("GET", FakeVersionServer::kGameList).reply(FakeResponse::json(list.dump()));
  server.on("GET", "/v1/packages/fake/fake-1.json").reply(FakeResponse::json(version_text));
  if (with_modern) {
    server.on("GET", "/v1/packages/fake/fake-modern.json").reply(FakeResponse::json(modern_text));
  }
  server.on("GET", "/v1/packages/fake-index.json").reply(FakeResponse::json(asset_index));
  server.on("GET", "/v1/objects/fake/client.jar").reply(FakeResponse::text(200, jar));
}

std::string fake_game_host_map(const std::string& base) {
  std::string map;
  for (const char* origin :
       {"https://piston-meta.mojang.com", "https://piston-data.mojang.com",
        "https://libraries.minecraft.net", "https://resources.download.minecraft.net",
        "https://api.fernwick.app"}) {
    map += std::string(origin) + "=" + base + ";";
  }
  return map;
}

}  // namespace fernwick::test
