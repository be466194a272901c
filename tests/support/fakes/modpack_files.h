#pragma once

// Pack mods as the fake Modrinth CDN serves them, and pack indexes that name them: shared by the
// modpack tests in process and through the built launcher.

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/http/sha1.h"
#include "support/fakes/content_services.h"
#include "support/files.h"

namespace fernwick::test {

/// What the fake CDN serves at ".../data/{project}/versions/{version}/...".
inline std::string mod_bytes(const std::string& project, const std::string& version) {
  return "jar of " + project + " " + version;
}

/// The segment after `marker` in a CDN path.
inline std::string segment_after(const std::string& path, const std::string& marker) {
  const auto start = path.find(marker) + marker.size();
  return path.substr(start, path.find('/', start) - start);
}

/// The CDN address of one pack mod.
inline std::string cdn_url(const std::string& project, const std::string& version,
                           const std::string& file) {
  return "https://cdn.modrinth.com/data/" + project + "/versions/" + version + "/" + file;
}

/// Makes the fake's CDN (reached through cdn_host_map()) serve mod_bytes for every mod address.
inline void serve_pack_mods(FakeContentServices& services) {
  services.server().on("GET", "/cdn/data/*").reply_with([](const RecordedRequest& r) {
    return FakeResponse::text(
        200, mod_bytes(segment_after(r.path, "/data/"), segment_after(r.path, "/versions/")));
  });
}

/// A real index (modrinth.index.json) with each file's size and SHA-1 made those of what the
/// fake CDN serves at its address.
inline nlohmann::json real_shaped_index(const std::filesystem::path& fixture) {
  auto index = nlohmann::json::parse(read_file(fixture));
  for (auto& file : index["files"]) {
    const auto url = file["downloads"][0].get<std::string>();
    const auto bytes = mod_bytes(segment_after(url, "/data/"), segment_after(url, "/versions/"));
    file["fileSize"] = bytes.size();
    file["hashes"] = {{"sha1", net::http::sha1_hex(bytes)}};
  }
  return index;
}

/// A Modrinth index of mods at the fake CDN: (project, version, file name) each.
inline nlohmann::json index_of(const std::vector<std::array<std::string, 3>>& mods) {
  nlohmann::json index{{"formatVersion", 1},
                       {"game", "minecraft"},
                       {"name", "Pack"},
                       {"dependencies", {{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.0"}}},
                       {"files", nlohmann::json::array()}};
  for (const auto& [project, version, file] : mods) {
    const auto bytes = mod_bytes(project, version);
    index["files"].push_back({{"path", "mods/" + file},
                              {"downloads", {cdn_url(project, version, file)}},
                              {"env", {{"client", "required"}, {"server", "required"}}},
                              {"fileSize", bytes.size()},
                              {"hashes", {{"sha1", net::http::sha1_hex(bytes)}}}});
  }
  return index;
}

/// A pack version whose archive is the given bytes.
inline FakeContentVersion pack_version(std::string id, std::string number, std::string archive) {
  return FakeContentVersion{.id = std::move(id),
                            .version_number = number,
                            .files = {FakeContentFile{.name = "pack-" + number + ".mrpack",
                                                      .bytes = std::move(archive)}}};
}

/// Every file below the folder (temporaries included) with its bytes, by relative path.
inline std::map<std::string, std::string> files_below(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      found[entry.path().lexically_relative(folder).generic_string()] = read_file(entry.path());
  }
  return found;
}

}  // namespace fernwick::test
