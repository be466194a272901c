/*
 * Turns the two pack formats, an mrpack index and a CurseForge manifest, into the one list of
 * ResolvedPackFile that download_modpack_files works through, and reads the mod loader and
 * override folders from them. An mrpack index already carries paths, addresses and hashes, so it
 * is resolved without any request. A CurseForge manifest holds just ids: cf_file_id_chunks groups
 * them, fetch_cf_batch_files looks them up, and resolve_cf_files joins the answers back to the
 * manifest, in that order. The functions share no state; each result is handed on by the caller.
 */
#include "content/modpacks/pack_files.h"

#include <fmt/format.h>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/modpack_log.h"
#include "content/modpacks/pack_paths.h"
#include "content/providers/content_folders.h"
#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/curseforge/curseforge_files.h"
#include "core/log.h"
#include "net/http/request.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
using installations::registry::Modloader;
using installations::registry::ModloaderType;
using providers::curseforge::CurseForgeFile;

namespace {

constexpr std::size_t kBatchSize = 100;

// SHA-1 wins when both hashes are given; with neither, the file carries no digest to be checked
// against.
std::optional<providers::PublishedDigest> mrpack_digest(const MrpackFile& file) {
  if (!file.hashes) return std::nullopt;
  if (file.hashes->sha1)
    return providers::PublishedDigest{providers::DigestAlgorithm::kSha1, *file.hashes->sha1};
  if (file.hashes->sha512)
    return providers::PublishedDigest{providers::DigestAlgorithm::kSha512, *file.hashes->sha512};
  return std::nullopt;
}

// Server-only files (a server's own plugins, its launch scripts) have no place on a client.
bool client_unsupported(const MrpackFile& file) {
  // An entry without `env`, or without a client value in it, counts as wanted on the client.
  return file.env && file.env->client && *file.env->client == "unsupported";
}

}  // namespace

std::optional<Modloader> loader_from_pack_dependencies(
    const std::map<std::string, std::string>& dependencies) {
  static constexpr std::pair<std::string_view, ModloaderType> kKeys[] = {
      {"fabric-loader", ModloaderType::kFabric},
      {"forge", ModloaderType::kForge},
      {"quilt-loader", ModloaderType::kQuilt},
      {"neoforge", ModloaderType::kNeoForge}};
  // The order of kKeys decides, not that of the map: a pack naming both "fabric-loader" and
  // "forge" gets Fabric. The version is passed on as written.
  for (const auto& [key, type] : kKeys) {
    if (auto found = dependencies.find(std::string(key)); found != dependencies.end())
      return Modloader{type, found->second};
  }
  return std::nullopt;
}

std::optional<Modloader> parse_cf_loader_id(std::string_view id) {
  static constexpr std::pair<std::string_view, ModloaderType> kPrefixes[] = {
      {"neoforge-", ModloaderType::kNeoForge},
      {"forge-", ModloaderType::kForge},
      {"fabric-", ModloaderType::kFabric},
      {"quilt-", ModloaderType::kQuilt}};
  for (const auto& [prefix, type] : kPrefixes) {
    // "forge-47.2.0" gives kForge with "47.2.0". The match is at the start of the id, so
    // "neoforge-" ids cannot be taken for Forge ones.
    if (id.starts_with(prefix)) return Modloader{type, std::string(id.substr(prefix.size()))};
  }
  return std::nullopt;
}

std::optional<Modloader> manifest_loader(const CfManifest& manifest) {
  if (manifest.minecraft.mod_loaders.empty()) return std::nullopt;
  // The first loader listed is the one that counts; when its id is not recognised the answer is
  // empty, even if a later entry would parse.
  return parse_cf_loader_id(manifest.minecraft.mod_loaders.front().id);
}

std::optional<std::string> loader_kind_name(const std::optional<Modloader>& loader) {
  if (!loader) return std::nullopt;
  switch (loader->type) {
    case ModloaderType::kNeoForge: return "neoforge";
    case ModloaderType::kFabric: return "fabric";
    case ModloaderType::kQuilt: return "quilt";
    case ModloaderType::kForge: break;
  }
  return "forge";
}

// Reads the project and version ids out of a download address by its path alone:
// "/data/AAA/versions/BBB/x.jar" gives {"AAA", "BBB"}. Any other shape gives nothing, and the file
// is then resolved without ids.
std::optional<std::pair<std::string, std::string>> modrinth_cdn_ids(std::string_view url) {
  constexpr std::string_view kData = "/data/";
  const auto start = url.find(kData);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(start + kData.size());
  // Keeps just the part before a second "/data/"; without one, find gives npos and the whole rest
  // stays.
  rest = rest.substr(0, rest.find(kData));
  std::vector<std::string_view> segments;
  while (segments.size() < 3) {
    const auto slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    // The last segment has no slash after it; stopping here keeps remove_prefix from running past
    // the end and leaves fewer than three segments for a short path.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (segments.size() < 3 || segments[1] != "versions") return std::nullopt;
  return std::pair{std::string(segments[0]), std::string(segments[2])};
}

std::vector<ResolvedPackFile> resolve_mrpack_files(const MrpackIndex& index) {
  std::vector<ResolvedPackFile> files;
  files.reserve(index.files.size());
  for (const auto& entry : index.files) {
    // The path is checked before the client test, so entries that are then left out go through the
    // check as well.
    auto relative = checked_pack_path(entry.path);
    if (client_unsupported(entry)) continue;
    ResolvedPackFile file{.path = entry.path,
                          .relative = std::move(relative),
                          .name = jar_stem(entry.path),
                          .source = "modrinth",
                          .size = entry.file_size,
                          .digest = mrpack_digest(entry)};
    // The first address is used and the others are ignored. Without one, url stays empty and
    // download_modpack_files reports the file as skipped.
    if (!entry.downloads.empty()) {
      file.url = entry.downloads.front();
      if (auto ids = modrinth_cdn_ids(*file.url)) {
        file.project_id = std::move(ids->first);
        file.version_id = std::move(ids->second);
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

// The order matters: folders are laid down in turn, so a file in "client-overrides" replaces the
// same one from "overrides".
std::vector<std::string> mrpack_override_folders() { return {"overrides", "client-overrides"}; }

std::vector<std::string> cf_override_folders(const CfManifest& manifest) {
  return {manifest.overrides.value_or("overrides")};
}

// Groups the ids of the required files for the batch lookup, in manifest order: 250 ids make
// chunks of 100, 100 and 50. With no required file there are no chunks, and so no requests.
std::vector<std::vector<std::int64_t>> cf_file_id_chunks(const CfManifest& manifest) {
  std::vector<std::vector<std::int64_t>> chunks;
  for (const auto& entry : manifest.files) {
    if (!entry.required) continue;
    if (chunks.empty() || chunks.back().size() == kBatchSize) chunks.emplace_back();
    chunks.back().push_back(entry.file_id);
  }
  return chunks;
}

namespace {

struct BatchFilesRequest {
  std::vector<std::int64_t> file_ids;
};

}  // namespace
}  // namespace fernwick::content::modpacks

// The specialization has to stand in a namespace enclosing the primary template, hence the break
// in the modpacks namespace, and before fetch_cf_batch_files, which serializes the request. It
// maps `file_ids` to the key "fileIds".
template <>
struct fernwick::serde::Record<fernwick::content::modpacks::BatchFilesRequest> {
  using T = fernwick::content::modpacks::BatchFilesRequest;
  static constexpr std::string_view name = "BatchFilesRequest";
  static constexpr auto fields = std::tuple{field("fileIds", &T::file_ids)};
};

namespace fernwick::content::modpacks {

// Sends the chunks one after another and gathers the answers by file id. The result may be
// incomplete; resolve_cf_files is what decides whether that matters.
asio::awaitable<std::map<std::int64_t, CurseForgeFile>> fetch_cf_batch_files(
    std::vector<std::vector<std::int64_t>> chunks) {
  std::map<std::int64_t, CurseForgeFile> found;
  for (auto& chunk : chunks) {
    // The try is inside the loop so that a failed batch is logged and the next ones still run; its
    // ids are simply absent from the result.
    try {
      auto options = providers::curseforge::curseforge_batch_request_options(
          "/mods/files", "CurseForge modpack files", BatchFilesRequest{std::move(chunk)});
      auto answer = co_await net::http::request_json<providers::curseforge::CfBatchFilesResponse>(
          std::move(options));
      for (auto& file : answer.data) found.insert_or_assign(file.id, std::move(file));
    } catch (const Error& e) {
      modpack_log().warn("CurseForge batch file lookup failed: {}", e.what());
    }
  }
  co_return found;
}

std::vector<ResolvedPackFile> resolve_cf_files(
    const CfManifest& manifest, const std::map<std::int64_t, CurseForgeFile>& found) {
  std::size_t required = 0;
  std::size_t missing = 0;
  for (const auto& entry : manifest.files) {
    if (!entry.required) continue;
    ++required;
    if (!found.contains(entry.file_id)) ++missing;
  }
  // Any missing file refuses the whole pack before a list is built: with 120 required and 3 not
  // found, the message says 117 of 120 and 3 dropped.
  if (missing > 0) {
    throw ModpackError(fmt::format(
        "CurseForge returned metadata for only {} of {} required files; installing now would "
        "silently drop {} mods",
        required - missing, required, missing));
  }
  std::vector<ResolvedPackFile> files;
  files.reserve(required);
  for (const auto& entry : manifest.files) {
    if (!entry.required) continue;
    // `at` cannot throw here, as the first pass found every required id.
    const auto& file = found.at(entry.file_id);
    // The name comes from the service's answer and is joined to "mods/" below, so it must be a
    // bare file name.
    if (!providers::is_plain_file_name(file.file_name)) {
      throw ModpackError(fmt::format("Invalid path in modpack: {}", file.file_name));
    }
    const auto path = "mods/" + file.file_name;
    // The address may be empty; the project id kept here then lets download_modpack_files point
    // the player to the project's page.
    files.push_back(ResolvedPackFile{.path = path,
                                     .relative = checked_pack_path(path),
                                     .name = file.display_name.value_or(jar_stem(file.file_name)),
                                     .url = file.download_url,
                                     .project_id = std::to_string(entry.project_id),
                                     .version_id = std::to_string(file.id),
                                     .display_name = file.display_name,
                                     .source = "curseforge",
                                     .size = file.file_length,
                                     .digest = providers::curseforge::published_digest(file)});
  }
  return files;
}

}  // namespace fernwick::content::modpacks
