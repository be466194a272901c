#pragma once

// A launcher as the modpack operations see it: the content services faked on one loopback
// server (the Modrinth CDN reached through the host map), an installations service of its own
// whose installations live in the temporary home, the process's stores and snapshots.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cancellation/cancel_token.h"
#include "content/modpacks/modpack_context.h"
#include "content/store/content_stores.h"
#include "content/store/snapshots.h"
#include "net/http/sha1.h"
#include "support/fakes/content_world.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::content::modpacks::test {

namespace fs = std::filesystem;
using fernwick::test::FakeContentFile;
using fernwick::test::FakeContentVersion;
using fernwick::test::FakeResponse;
using fernwick::test::ZipMember;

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

/// Every file below the folder (temporaries included) with its bytes, by relative path.
inline std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      found[entry.path().lexically_relative(folder).generic_string()] =
          fernwick::test::read_file(entry.path());
  }
  return found;
}

class ModpackWorldTest : public fernwick::test::ContentWorldTest {
 protected:
  void SetUp() override {
    ::setenv("FERNWICK_HOST_MAP", services.cdn_host_map().c_str(), 1);
    ContentWorldTest::SetUp();
    if (IsSkipped()) return;
    services.server()
        .on("GET", "/cdn/data/*")
        .reply_with([](const fernwick::test::RecordedRequest& r) {
          return FakeResponse::text(
              200, mod_bytes(segment_after(r.path, "/data/"), segment_after(r.path, "/versions/")));
        });
    snapshots_.set_sweep_starter([](const std::function<void()>&) {});
    ASSERT_TRUE(service_.load(installations::registry::InstallationConfiguration{}));
  }
  void TearDown() override {
    ContentWorldTest::TearDown();
    ::unsetenv("FERNWICK_HOST_MAP");
  }

  installations::registry::InstallationContext installation_context() {
    installations::registry::InstallationContext c;
    c.installations_dir = [this] { return instances(); };
    c.default_game_dir = [this] { return home() / ".minecraft"; };
    c.icons_dir = [this] { return home() / "icons"; };
    return c;
  }
  fs::path instances() const { return home() / "packs"; }

  ModpackContext context() {
    return {.installations = &service_,
            .download = providers::process_download_context(),
            .concurrency = 4,
            .staging_root = home() / ".fernwick" / "staging",
            .snapshots = &snapshots_,
            .create_snapshots = [this] { return create_snapshots_; }};
  }

  /// The bytes of a ZIP with these entries.
  std::string zip_of(const std::vector<ZipMember>& members) {
    const auto path = home() / "made.zip";
    fernwick::test::write_zip(path, members);
    auto bytes = fernwick::test::read_file(path);
    fs::remove(path);
    return bytes;
  }

  /// A Modrinth index of mods at the fake CDN: (project, version, file name) each.
  static nlohmann::json index_of(const std::vector<std::array<std::string, 3>>& mods) {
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

  /// A pack version whose archive is the given entries.
  static FakeContentVersion pack_version(std::string id, std::string number, std::string archive) {
    return FakeContentVersion{.id = std::move(id),
                              .version_number = number,
                              .files = {FakeContentFile{.name = "pack-" + number + ".mrpack",
                                                        .bytes = std::move(archive)}}};
  }

  installations::registry::InstallationService service_{installation_context()};
  store::Snapshots snapshots_{store::content_stores(), [] { return false; }};
  bool create_snapshots_ = true;
  cancellation::CancelSender cancel_;
};

}  // namespace fernwick::content::modpacks::test
