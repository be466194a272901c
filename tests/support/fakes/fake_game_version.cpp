/*
 * Fills a fake version server with what a launcher fetches to install and start the fake game: the
 * version list, the version files, the asset index, the client jar and an index of Java runtimes.
 * The serving functions differ in the versions and assets they offer; each builds its version
 * files and passes them to one shared function that registers the common routes. Hashes and sizes
 * are computed from the very bytes served, so a client's checks pass. The addresses in the files
 * name the real hosts, so a client needs a host map to get here.
 */
#include "support/fakes/fake_game_version.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/http/sha1.h"
#include "support/files.h"

namespace fernwick::test {

using nlohmann::json;

namespace {

/// The version file of the fake game under `id`, with `game_arguments` as its argument part.
json fake_version_file(const std::string& id, const std::string& jar, const std::string& index,
                       const json& game_arguments) {
  // `index` and `jar` must be exactly the bytes that serve_versions() later serves, since their
  // hashes and sizes are fixed here.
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
                  // The machine's JDK (17 or newer) runs it where no runtime is published.
                  {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
                  {"libraries", json::array()},
                  {"releaseTime", "2024-08-08T11:00:00+00:00"},
                  {"time", "2024-08-08T12:00:00+00:00"}};
  // Adds the one top-level key of the argument part, `minecraftArguments` or `arguments`, which
  // tells a launcher the format to read.
  version.update(game_arguments);
  return version;
}

// The older format: one string of arguments separated by spaces, whose ${...} parts the launcher
// fills in.
const json& legacy_arguments() {
  static const json arguments = {
      {"minecraftArguments",
       "--username ${auth_player_name} --version ${version_name} --uuid ${auth_uuid} "
       "--accessToken ${auth_access_token} --userType ${user_type}"}};
  return arguments;
}

// The newer format: separate lists for the JVM and the game. The last game entry is an object,
// whose `value` counts only when its rule matches, here when the has_custom_resolution feature is
// on.
const json& modern_arguments() {
  static const json arguments = {
      {"arguments",
       {{"jvm", {"-Djava.library.path=${natives_directory}", "-cp", "${classpath}"}},
        {"game",
         {"--username",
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
           {"value", {"--width", "${resolution_width}"}}}}}}}};
  return arguments;
}

/// Serves each of `files` (id and version file) under its own path, and the list of them all.
void serve_versions(FakeVersionServer& versions, const std::string& jar,
                    const std::string& asset_index,
                    const std::vector<std::pair<std::string, json>>& files) {
  auto& server = versions.server();
  json entries = json::array();
  for (const auto& [id, file] : files) {
    // Dumped once, because the sha1 in the list must match the served bytes. For the id "fake-1"
    // the path is /v1/packages/fake/fake-1.json.
    const std::string version_text = file.dump();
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
  // The first file is both the latest release and the latest snapshot, so `files` must not be
  // empty.
  const std::string& latest = files.front().first;
  const json list = {{"latest", {{"release", latest}, {"snapshot", latest}}},
                     {"versions", entries}};
  server.on("GET", FakeVersionServer::kGameList).reply(FakeResponse::json(list.dump()));
  server.on("GET", "/v1/packages/fake-index.json").reply(FakeResponse::json(asset_index));
  server.on("GET", "/v1/objects/fake/client.jar").reply(FakeResponse::text(200, jar));
  server.on("GET", kRuntimeIndexPath).reply(FakeResponse::json(R"({"linux": {}})"));
}

}  // namespace

void serve_fake_game_version(FakeVersionServer& versions, const std::filesystem::path& jar_path,
                             bool with_modern) {
  const std::string jar = read_file(jar_path);
  const std::string asset_index = R"({"objects": {}})";
  std::vector<std::pair<std::string, json>> files{
      {kFakeGameVersion,
       fake_version_file(kFakeGameVersion, jar, asset_index, legacy_arguments())}};
  if (with_modern) {
    // Added second, so kFakeGameVersion stays the latest.
    files.emplace_back(kModernFakeGameVersion, fake_version_file(kModernFakeGameVersion, jar,
                                                                 asset_index, modern_arguments()));
  }
  serve_versions(versions, jar, asset_index, files);
}

void serve_fake_game_version_with_assets(FakeVersionServer& versions,
                                         const std::filesystem::path& jar_path,
                                         const std::vector<std::string>& objects) {
  const std::string jar = read_file(jar_path);
  // Set to an empty object at once, so that without any objects the index still holds {} there.
  json index = {{"objects", json::object()}};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // An object is addressed by its content: a hash starting with "ab12" is served under
    // /ab/ab12... in full. Equal objects get separate names in the index but share the hash and
    // the path.
    const std::string hash = net::http::sha1_hex(objects[i]);
    index["objects"]["fake/object-" + std::to_string(i)] = {{"hash", hash},
                                                            {"size", objects[i].size()}};
    versions.server()
        .on("GET", "/" + hash.substr(0, 2) + "/" + hash)
        .reply(FakeResponse::text(200, objects[i]));
  }
  // Dumped only after the loop, since the version file records the hash and size of the finished
  // index.
  const std::string asset_index = index.dump();
  serve_versions(versions, jar, asset_index,
                 {{kFakeGameVersion,
                   fake_version_file(kFakeGameVersion, jar, asset_index, legacy_arguments())}});
}

// `ids` must hold at least one id, as one has to be the latest. The versions share one jar and one
// empty asset index, so their files differ in the id alone.
void serve_fake_game_versions(FakeVersionServer& versions, const std::filesystem::path& jar_path,
                              const std::vector<std::string>& ids) {
  const std::string jar = read_file(jar_path);
  const std::string asset_index = R"({"objects": {}})";
  std::vector<std::pair<std::string, json>> files;
  for (const auto& id : ids)
    files.emplace_back(id, fake_version_file(id, jar, asset_index, legacy_arguments()));
  serve_versions(versions, jar, asset_index, files);
}

// Joins "origin=base;" pairs, with a semicolon after the last one too. The origins all lead to one
// base, so the routes there are told apart by path and not by host.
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
