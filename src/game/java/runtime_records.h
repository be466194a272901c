#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "serde/record.h"
#include "serde/time.h"

// The two documents of the published Java runtimes: the index (platform → component → builds)
// and the manifest of one build (relative path → entry). Only ever read from the network.

namespace fernwick::game::java {

/// Roll-out data of a build; carried as read.
struct Availability {
  std::int32_t group = 0;
  std::int32_t progress = 0;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::Availability> {
  using T = fernwick::game::java::Availability;
  static constexpr std::string_view name = "Availability";
  static constexpr auto fields =
      std::tuple{field("group", &T::group), field("progress", &T::progress)};
};

namespace fernwick::game::java {

/// Where a build's manifest is fetched, with the digest and size it must have.
struct JavaManifest {
  std::string sha1;
  std::int32_t size = 0;
  std::string url;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::JavaManifest> {
  using T = fernwick::game::java::JavaManifest;
  static constexpr std::string_view name = "JavaManifest";
  static constexpr auto fields =
      std::tuple{field("sha1", &T::sha1), field("size", &T::size), field("url", &T::url)};
};

namespace fernwick::game::java {

/// Name ("17.0.8", "8u202") and release moment of a build.
struct Version {
  std::string name;
  serde::UtcNanos released;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::Version> {
  using T = fernwick::game::java::Version;
  static constexpr std::string_view name = "Version";
  static constexpr auto fields =
      std::tuple{field("name", &T::name), field("released", &T::released)};
};

namespace fernwick::game::java {

/// One published build of a runtime component.
struct JavaRuntimeData {
  Availability availability;
  JavaManifest manifest;
  Version version;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::JavaRuntimeData> {
  using T = fernwick::game::java::JavaRuntimeData;
  static constexpr std::string_view name = "JavaRuntimeData";
  static constexpr auto fields =
      std::tuple{field("availability", &T::availability), field("manifest", &T::manifest),
                 field("version", &T::version)};
};

namespace fernwick::game::java {

/// Platform key → component name → builds in document order.
using JavaRuntimeIndex =
    std::unordered_map<std::string, std::unordered_map<std::string, std::vector<JavaRuntimeData>>>;

/// One download form of a runtime file.
struct Download {
  std::string sha1;
  std::uint32_t size = 0;
  std::string url;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::Download> {
  using T = fernwick::game::java::Download;
  static constexpr std::string_view name = "Download";
  static constexpr auto fields =
      std::tuple{field("sha1", &T::sha1), field("size", &T::size), field("url", &T::url)};
};

namespace fernwick::game::java {

/// The file as stored (`raw`) and, when published, LZMA-compressed.
struct Downloads {
  std::optional<Download> lzma;
  Download raw;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::Downloads> {
  using T = fernwick::game::java::Downloads;
  static constexpr std::string_view name = "Downloads";
  static constexpr auto fields =
      std::tuple{field("lzma", &T::lzma).defaulted(), field("raw", &T::raw)};
};

namespace fernwick::game::java {

/// One entry of a runtime: a "file" (with downloads), a "directory" or a "link" (with target).
struct File {
  std::optional<Downloads> downloads;
  std::optional<bool> executable;
  std::string type;
  /// Where a link points, relative to the link's own folder.
  std::optional<std::string> target;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::File> {
  using T = fernwick::game::java::File;
  static constexpr std::string_view name = "File";
  static constexpr auto fields =
      std::tuple{field("downloads", &T::downloads).defaulted(),
                 field("executable", &T::executable).defaulted(), field("type", &T::type),
                 field("target", &T::target).defaulted()};
};

namespace fernwick::game::java {

/// Every entry of one build, keyed by its "/"-separated path below the runtime's root.
struct JavaRuntimeManifest {
  std::unordered_map<std::string, File> files;
};

}  // namespace fernwick::game::java

template <>
struct fernwick::serde::Record<fernwick::game::java::JavaRuntimeManifest> {
  using T = fernwick::game::java::JavaRuntimeManifest;
  static constexpr std::string_view name = "JavaRuntimeManifest";
  static constexpr auto fields = std::tuple{field("files", &T::files)};
};

namespace fernwick::game::java {

/// Reads the index document; throws serde::Error.
JavaRuntimeIndex decode_runtime_index(std::string_view text);

/// Reads a manifest document; throws serde::Error.
JavaRuntimeManifest decode_runtime_manifest(std::string_view text);

}  // namespace fernwick::game::java
