#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serde/enum.h"
#include "serde/record.h"

// The game version list (version_manifest_v2.json): the newest release and snapshot and every
// game version with the address of its version file.

namespace fernwick::game::versions {

enum class VersionType { Release, Snapshot, OldBeta, OldAlpha, Unknown };

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Enum<fernwick::game::versions::VersionType> {
  using E = fernwick::game::versions::VersionType;
  static constexpr auto variants =
      std::array{variant(E::Release, "release"), variant(E::Snapshot, "snapshot"),
                 variant(E::OldBeta, "old_beta"), variant(E::OldAlpha, "old_alpha"),
                 variant(E::Unknown, "unknown")};
  static constexpr E other = E::Unknown;
};

namespace fernwick::game::versions {

/// The name an installation stores for a version type: "Release", "Snapshot", "OldBeta",
/// "OldAlpha" or "Unknown".
std::string_view version_type_name(VersionType type);

/// The ids of the newest versions.
struct Latest {
  std::string release;
  std::string snapshot;
  bool operator==(const Latest&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::Latest> {
  using T = fernwick::game::versions::Latest;
  static constexpr std::string_view name = "Latest";
  static constexpr auto fields =
      std::tuple{field("release", &T::release), field("snapshot", &T::snapshot)};
};

namespace fernwick::game::versions {

/// One game version of the list. `sha1` is the SHA-1 the list gives for the version file.
struct Version {
  std::string id;
  VersionType type = VersionType::Unknown;
  std::string url;
  std::optional<std::string> time;
  std::optional<std::string> sha1;
  std::string release_time;
  bool operator==(const Version&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::Version> {
  using T = fernwick::game::versions::Version;
  static constexpr std::string_view name = "Version";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),     field("type", &T::type), field("url", &T::url),
      field("time", &T::time), field("sha1", &T::sha1), field("releaseTime", &T::release_time),
  };
};

namespace fernwick::game::versions {

struct MinecraftVersionList {
  Latest latest;
  std::vector<Version> versions;
  bool operator==(const MinecraftVersionList&) const = default;

  /// The first entry whose id equals `id` byte for byte.
  const Version* find(std::string_view id) const;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::MinecraftVersionList> {
  using T = fernwick::game::versions::MinecraftVersionList;
  static constexpr std::string_view name = "MinecraftVersionList";
  static constexpr auto fields =
      std::tuple{field("latest", &T::latest), field("versions", &T::versions)};
};
