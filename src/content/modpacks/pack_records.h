#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "serde/record.h"

namespace fernwick::content::modpacks {

/// Where a pack file may run; only `client` is looked at.
struct MrpackEnv {
  std::optional<std::string> client;
};

/// The digests an index publishes for a file.
struct MrpackHashes {
  std::optional<std::string> sha1;
  std::optional<std::string> sha512;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::MrpackEnv> {
  using T = fernwick::content::modpacks::MrpackEnv;
  static constexpr std::string_view name = "MrpackEnv";
  static constexpr auto fields = std::tuple{field("client", &T::client)};
};

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::MrpackHashes> {
  using T = fernwick::content::modpacks::MrpackHashes;
  static constexpr std::string_view name = "MrpackHashes";
  static constexpr auto fields = std::tuple{field("sha1", &T::sha1), field("sha512", &T::sha512)};
};

namespace fernwick::content::modpacks {

/// One file entry of `modrinth.index.json`.
struct MrpackFile {
  std::string path;  ///< relative to the game directory, "/" or "\" as separators
  std::vector<std::string> downloads;
  std::uint64_t file_size = 0;
  std::optional<MrpackHashes> hashes;
  std::optional<MrpackEnv> env;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::MrpackFile> {
  using T = fernwick::content::modpacks::MrpackFile;
  static constexpr std::string_view name = "MrpackFile";
  static constexpr auto fields = std::tuple{
      field("path", &T::path), field("downloads", &T::downloads), field("fileSize", &T::file_size),
      field("hashes", &T::hashes), field("env", &T::env)};
};

namespace fernwick::content::modpacks {

/// The whole of `modrinth.index.json`, the root entry of an .mrpack archive.
struct MrpackIndex {
  std::uint32_t format_version = 0;
  std::string name;
  std::vector<MrpackFile> files;
  std::map<std::string, std::string> dependencies;  ///< "minecraft", "fabric-loader", ...
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::MrpackIndex> {
  using T = fernwick::content::modpacks::MrpackIndex;
  static constexpr std::string_view name = "MrpackIndex";
  static constexpr auto fields =
      std::tuple{field("formatVersion", &T::format_version), field("name", &T::name),
                 field("files", &T::files), field("dependencies", &T::dependencies)};
};

namespace fernwick::content::modpacks {

/// One loader of a CurseForge manifest: "forge-47.2.0", "fabric-0.15.3", ...
struct CfModLoader {
  std::string id;
  bool primary = false;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::CfModLoader> {
  using T = fernwick::content::modpacks::CfModLoader;
  static constexpr std::string_view name = "CfModLoader";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("primary", &T::primary)};
};

namespace fernwick::content::modpacks {

/// The game version and loaders of a CurseForge manifest.
struct CfMinecraft {
  std::string version;
  std::vector<CfModLoader> mod_loaders;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::CfMinecraft> {
  using T = fernwick::content::modpacks::CfMinecraft;
  static constexpr std::string_view name = "CfMinecraft";
  static constexpr auto fields =
      std::tuple{field("version", &T::version), field("modLoaders", &T::mod_loaders)};
};

namespace fernwick::content::modpacks {

/// One file of a CurseForge manifest, named only by its ids.
struct CfManifestFile {
  std::int64_t project_id = 0;
  std::int64_t file_id = 0;
  bool required = false;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::CfManifestFile> {
  using T = fernwick::content::modpacks::CfManifestFile;
  static constexpr std::string_view name = "CfManifestFile";
  static constexpr auto fields =
      std::tuple{field("projectID", &T::project_id), field("fileID", &T::file_id),
                 field("required", &T::required)};
};

namespace fernwick::content::modpacks {

/// The whole of `manifest.json`, the root entry of a CurseForge pack archive.
struct CfManifest {
  CfMinecraft minecraft;
  std::string name;
  std::vector<CfManifestFile> files;
  std::optional<std::string> overrides;  ///< the override folder; none means "overrides"
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::CfManifest> {
  using T = fernwick::content::modpacks::CfManifest;
  static constexpr std::string_view name = "CfManifest";
  static constexpr auto fields =
      std::tuple{field("minecraft", &T::minecraft), field("name", &T::name),
                 field("files", &T::files), field("overrides", &T::overrides)};
};
