#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/versions/library.h"
#include "serde/record.h"

// The version file (versions/<id>/<id>.json): one launchable game version, or a mod loader's
// profile layered on one. Every key is written back; unknown keys are dropped.

namespace fernwick::game::versions {

/// Structured argument lists of newer version files.
struct Arguments {
  std::vector<Argument> game;
  std::vector<Argument> jvm;
  bool operator==(const Arguments&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::Arguments> {
  using T = fernwick::game::versions::Arguments;
  static constexpr std::string_view name = "Arguments";
  static constexpr auto fields = std::tuple{
      field("game", &T::game).defaulted(),
      field("jvm", &T::jvm).defaulted(),
  };
};

namespace fernwick::game::versions {

/// The Java runtime a version asks for.
struct JavaVersion {
  std::string component;
  std::uint8_t major_version = 0;
  bool operator==(const JavaVersion&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::JavaVersion> {
  using T = fernwick::game::versions::JavaVersion;
  static constexpr std::string_view name = "JavaVersion";
  static constexpr auto fields = std::tuple{
      field("component", &T::component),
      field("majorVersion", &T::major_version),
  };
};

namespace fernwick::game::versions {

struct LoggingFile {
  std::string id;
  std::string sha1;
  std::uint32_t size = 0;
  std::string url;
  bool operator==(const LoggingFile&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::LoggingFile> {
  using T = fernwick::game::versions::LoggingFile;
  static constexpr std::string_view name = "LoggingFile";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("sha1", &T::sha1),
      field("size", &T::size),
      field("url", &T::url),
  };
};

namespace fernwick::game::versions {

/// The game's logging configuration: the JVM argument that names the file, and the file.
struct LoggingConfig {
  std::string argument;
  std::string type;
  LoggingFile file;
  bool operator==(const LoggingConfig&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::LoggingConfig> {
  using T = fernwick::game::versions::LoggingConfig;
  static constexpr std::string_view name = "LoggingConfig";
  static constexpr auto fields = std::tuple{
      field("argument", &T::argument),
      field("type", &T::type),
      field("file", &T::file),
  };
};

namespace fernwick::game::versions {

struct Logging {
  std::optional<LoggingConfig> client;
  bool operator==(const Logging&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::Logging> {
  using T = fernwick::game::versions::Logging;
  static constexpr std::string_view name = "Logging";
  static constexpr auto fields = std::tuple{field("client", &T::client)};
};

namespace fernwick::game::versions {

/// One version file. `inherits_from` (or, when empty, `client_version`) names the version whose
/// file this one extends (see version_merge.h). `extra_jars` is never read or written: the
/// launch fills it with full paths of further game jars.
struct MinecraftVersionManifest {
  std::string inherits_from;
  std::string client_version;
  std::optional<Arguments> arguments;
  std::optional<std::string> minecraft_arguments;
  std::optional<AssetIndex> asset_index;
  std::optional<std::string> assets;
  std::optional<std::int32_t> compliance_level;
  std::optional<std::map<std::string, DownloadItem>> downloads;
  std::string id;
  std::optional<JavaVersion> java_version;
  std::vector<Library> libraries;
  std::optional<Logging> logging;
  std::string main_class;
  std::string release_time;
  std::string time;
  std::string type;
  std::vector<std::string> extra_jars;
  bool operator==(const MinecraftVersionManifest&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::MinecraftVersionManifest> {
  using T = fernwick::game::versions::MinecraftVersionManifest;
  static constexpr std::string_view name = "MinecraftVersionManifest";
  static constexpr auto fields = std::tuple{
      field("inheritsFrom", &T::inherits_from).defaulted(),
      field("clientVersion", &T::client_version).defaulted(),
      field("arguments", &T::arguments),
      field("minecraftArguments", &T::minecraft_arguments),
      field("assetIndex", &T::asset_index),
      field("assets", &T::assets),
      field("complianceLevel", &T::compliance_level),
      field("downloads", &T::downloads),
      field("id", &T::id).alias("uid").defaulted(),
      field("javaVersion", &T::java_version),
      field("libraries", &T::libraries).defaulted(),
      field("logging", &T::logging),
      field("mainClass", &T::main_class).defaulted(),
      field("releaseTime", &T::release_time).defaulted(),
      field("time", &T::time).defaulted(),
      field("type", &T::type).defaulted(),
  };
};

namespace fernwick::game::versions {

/// Reads a version file's text. Throws serde::Error ("... at line L column C").
MinecraftVersionManifest deserialize_version_manifest(std::string_view text);

/// The compact JSON text of a version file, every key written.
std::string serialize_version_manifest(const MinecraftVersionManifest& manifest);

}  // namespace fernwick::game::versions
