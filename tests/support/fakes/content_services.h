#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_http_server.h"

namespace fernwick::test {

/// A file the fake serves for download, with what its service publishes about it.
struct FakeContentFile {
  std::string name;   ///< the file name the service publishes
  std::string bytes;  ///< what the fake serves
  bool primary = true;
  /// Served at this path instead of "/files/{project}/{name}" (percent-encoded).
  std::optional<std::string> path;
  /// Published instead of the bytes' digest (a service that lies).
  std::optional<std::string> sha1;
  bool without_sha1 = false;  ///< publish only the SHA-512 (Modrinth) or no digest (CurseForge)
  bool without_url = false;   ///< CurseForge: a file other programs may not download
  std::optional<std::uint64_t> size;  ///< published instead of the bytes' length
};

/// One version (Modrinth) or file (CurseForge) of a project, composed from the services' records.
struct FakeContentVersion {
  std::string id;  ///< Modrinth version id; CurseForge file id (decimal)
  std::string version_number;
  std::string version_type = "release";  ///< release, beta or alpha
  std::vector<FakeContentFile> files;    ///< CurseForge: the first is the file
  std::vector<std::string> game_versions = {"1.20.1"};
  std::vector<std::string> loaders = {"fabric"};
  /// (project id, "required" / "optional"); CurseForge maps required to relation type 3.
  std::vector<std::pair<std::string, std::string>> dependencies;
  /// Modrinth `date_published` (a fixed date when none) and CurseForge `fileDate` (left out
  /// when none).
  std::optional<std::string> date;
};

/// Modrinth and CurseForge on one loopback server, under the services' own paths:
/// Modrinth below modrinth_base() ("/modrinth/v2"), CurseForge below curseforge_base()
/// ("/curseforge/v1", the batch file look-up included), downloads below "/files", the Modrinth CDN
/// below "/cdn" (reach it through cdn_host_map()) and the IP-information service below
/// ip_info_base().
///
/// Out of the box it answers the tag lists, an empty search page of each source and the
/// category list with answers composed from the services' records. serve_shared_fixtures()
/// puts the real recorded answers of ../shared/fixtures in their place where they exist.
/// Project versions are filtered by the loaders and game versions a request names, the way the
/// services filter them.
class FakeContentServices {
 public:
  FakeContentServices();

  [[nodiscard]] std::string modrinth_base() const { return server_.url("/modrinth/v2"); }
  [[nodiscard]] std::string curseforge_base() const { return server_.url("/curseforge/v1"); }
  [[nodiscard]] std::string ip_info_base() const { return server_.url("/ipinfo"); }
  /// FERNWICK_HOST_MAP text that leads the Modrinth CDN here.
  [[nodiscard]] std::string cdn_host_map() const;
  /// The launcher's settings file (common.json) that sends its catalogue requests here, with
  /// downloads into content folders going through the store (`link_resources`) or not.
  [[nodiscard]] nlohmann::json settings_file(bool link_resources) const;
  /// The environment of a launcher that reaches these services: the IP service here, and the
  /// CDN here ahead of `other_origins` (host map text; the first pair of an origin wins).
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> launcher_environment(
      std::string_view other_origins) const;
  FakeHttpServer& server() { return server_; }

  /// Replaces the default answers with the recorded real ones that are present: the Modrinth
  /// loader tags and the versions of lithium (gvQqBUqZ), Chunky (fALzjamp), EntityCulling
  /// (NNAgCjsB) and Geyser (wKkoqHrH); the CurseForge search for JEI (its download addresses on
  /// this server), the JEI project's file list (composed from its recorded file) and that file.
  /// Answers whether the fixtures folder is there.
  bool serve_shared_fixtures();

  void add_modrinth_project(std::string project_id, std::vector<FakeContentVersion> versions);
  void add_curseforge_project(std::string project_id, std::vector<FakeContentVersion> files);
  /// The hits of every Modrinth search (ModrinthMod objects) and its total.
  void set_modrinth_hits(nlohmann::json hits, std::int32_t total_hits);
  /// The projects of every CurseForge search (CurseForgeMod objects) and its total.
  void set_curseforge_mods(nlohmann::json mods, std::int32_t total_count);
  /// How long every search, version and file-list answer waits before it is sent.
  void set_latency(std::chrono::milliseconds latency);
  /// The country the IP-information service answers.
  void set_country(std::string country);

  /// A Modrinth search hit with every key, for tests' own pages.
  static nlohmann::json modrinth_hit(std::string project_id, std::string title,
                                     std::string description = "A mod");
  /// A CurseForge project with every key, in class 6.
  static nlohmann::json curseforge_mod(std::int64_t id, std::string name,
                                       std::string summary = "A mod");
  /// The Modrinth version record of a composed version, its file URLs on this server.
  [[nodiscard]] nlohmann::json modrinth_version(const std::string& project_id,
                                                const FakeContentVersion& version) const;
  /// The CurseForge file record of a composed file, its URL on this server.
  [[nodiscard]] nlohmann::json curseforge_file(const std::string& project_id,
                                               const FakeContentVersion& file) const;
  /// Where a composed file is served.
  [[nodiscard]] static std::string file_path(const std::string& project_id,
                                             const FakeContentFile& file);

 private:
  struct Projects;
  void serve_file(const std::string& project_id, const FakeContentFile& file);

  FakeHttpServer server_;
  std::shared_ptr<Projects> projects_;
};

}  // namespace fernwick::test
