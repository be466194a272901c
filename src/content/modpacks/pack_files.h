#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/modpacks/pack_records.h"
#include "content/providers/curseforge/curseforge_records.h"
#include "content/providers/store_download.h"
#include "installations/registry/installation_parts.h"

namespace fernwick::content::modpacks {

/// One file a pack installs, whichever format it came from.
struct ResolvedPackFile {
  std::string path;                ///< relative to the game directory as the pack gives it
  std::filesystem::path relative;  ///< `path` checked: stays inside the game directory
  std::string name;
  std::optional<std::string> url;
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;
  std::optional<std::string> display_name;
  std::string source;  ///< "modrinth" or "curseforge"
  std::uint64_t size = 0;
  std::optional<providers::PublishedDigest> digest;  ///< what the bytes must hash to
};

/// The loader of a Modrinth pack from its dependencies: "fabric-loader", "forge", "quilt-loader",
/// "neoforge", the first present wins, its value the loader version.
std::optional<installations::registry::Modloader> loader_from_pack_dependencies(
    const std::map<std::string, std::string>& dependencies);

/// The loader a CurseForge loader id names: "neoforge-", "forge-", "fabric-", "quilt-" and the
/// version after it (case-sensitive); anything else none.
std::optional<installations::registry::Modloader> parse_cf_loader_id(std::string_view id);

/// The loader of a CurseForge manifest: its first loader entry, `primary` not consulted.
std::optional<installations::registry::Modloader> manifest_loader(const CfManifest& manifest);

/// The lowercase name of a loader ("forge", "neoforge", "fabric", "quilt"); none without one.
std::optional<std::string> loader_kind_name(
    const std::optional<installations::registry::Modloader>& loader);

/// (project id, version id) of a Modrinth CDN address ".../data/{project}/versions/{version}/...".
std::optional<std::pair<std::string, std::string>> modrinth_cdn_ids(std::string_view url);

/// The files of a Modrinth index to install, in index order: entries the client does not
/// support are left out, each carries the index's SHA-1 (else SHA-512). Throws ModpackError
/// "Invalid path in modpack: {}" when any path would leave the game directory.
std::vector<ResolvedPackFile> resolve_mrpack_files(const MrpackIndex& index);

/// The override folders of each format, in the order they are laid down.
std::vector<std::string> mrpack_override_folders();
std::vector<std::string> cf_override_folders(const CfManifest& manifest);

/// The required files' ids in lookups of at most 100, in manifest order.
std::vector<std::vector<std::int64_t>> cf_file_id_chunks(const CfManifest& manifest);

/// Looks the required files up in batches of at most 100 ids ("CurseForge modpack files"); a
/// failed batch is logged and its files count as missing.
boost::asio::awaitable<std::map<std::int64_t, providers::curseforge::CurseForgeFile>>
fetch_cf_batch_files(std::vector<std::vector<std::int64_t>> chunks);

/// The manifest's required files from the looked-up metadata, in manifest order. Throws
/// ModpackError "CurseForge returned metadata for only {} of {} required files; installing now
/// would silently drop {} mods" when any is missing, and "Invalid path in modpack: {}" when a
/// file name is not one plain name.
std::vector<ResolvedPackFile> resolve_cf_files(
    const CfManifest& manifest,
    const std::map<std::int64_t, providers::curseforge::CurseForgeFile>& found);

}  // namespace fernwick::content::modpacks
