#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"

// The records of the mod-loader and OptiFine version lists and of the loader lists of the Fabric
// and Quilt meta services.

namespace fernwick::game::versions {

/// The Forge builds of one game version; `all_versions` in the short form (47.2.0).
struct ForgeVersion {
  std::string minecraft_version;
  std::optional<std::string> recommended;
  std::string latest;
  std::vector<std::string> all_versions;
  bool operator==(const ForgeVersion&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::ForgeVersion> {
  using T = fernwick::game::versions::ForgeVersion;
  static constexpr std::string_view name = "ForgeVersion";
  static constexpr auto fields = std::tuple{
      field("minecraft_version", &T::minecraft_version),
      field("recommended", &T::recommended),
      field("latest", &T::latest),
      field("all_versions", &T::all_versions),
  };
};

namespace fernwick::game::versions {

/// The Forge promotions document; `promos` maps "<game version>-latest" and
/// "<game version>-recommended" to Forge versions.
struct ForgeLatestVersionsInfo {
  std::string homepage;
  std::map<std::string, std::string> promos;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::ForgeLatestVersionsInfo> {
  using T = fernwick::game::versions::ForgeLatestVersionsInfo;
  static constexpr std::string_view name = "ForgeLatestVersionsInfo";
  static constexpr auto fields =
      std::tuple{field("homepage", &T::homepage), field("promos", &T::promos)};
};

namespace fernwick::game::versions {

/// The Forge maven index: game version to "<game version>-<forge>[-suffix]" texts.
using ForgeMavenIndex = std::map<std::string, std::vector<std::string>>;

/// One game version as the Fabric meta service lists it.
struct FabricVersion {
  std::string version;
  bool stable = false;
  bool operator==(const FabricVersion&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::FabricVersion> {
  using T = fernwick::game::versions::FabricVersion;
  static constexpr std::string_view name = "FabricVersion";
  static constexpr auto fields =
      std::tuple{field("version", &T::version), field("stable", &T::stable)};
};

namespace fernwick::game::versions {

/// One OptiFine build; also an installation's OptiFine choice.
struct OptifineVersion {
  std::string mcversion;
  std::string type;
  std::string patch;
  std::string filename;
  std::optional<std::string> forge;
  bool operator==(const OptifineVersion&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::OptifineVersion> {
  using T = fernwick::game::versions::OptifineVersion;
  static constexpr std::string_view name = "OptifineVersion";
  static constexpr auto fields = std::tuple{
      field("mcversion", &T::mcversion),
      field("type", &T::type),
      field("patch", &T::patch),
      field("filename", &T::filename),
      field("forge", &T::forge).defaulted(),
  };
};

namespace fernwick::game::versions {

/// The loader build of a Fabric or Quilt loader list entry.
struct LoaderStruct {
  std::string maven;
  std::string version;
  std::optional<bool> stable;
  bool operator==(const LoaderStruct&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::LoaderStruct> {
  using T = fernwick::game::versions::LoaderStruct;
  static constexpr std::string_view name = "LoaderStruct";
  static constexpr auto fields = std::tuple{
      field("maven", &T::maven), field("version", &T::version), field("stable", &T::stable)};
};

namespace fernwick::game::versions {

struct IntermediaryStruct {
  std::string maven;
  std::string version;
  std::optional<bool> stable;
  bool operator==(const IntermediaryStruct&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::IntermediaryStruct> {
  using T = fernwick::game::versions::IntermediaryStruct;
  static constexpr std::string_view name = "IntermediaryStruct";
  static constexpr auto fields = std::tuple{
      field("maven", &T::maven), field("version", &T::version), field("stable", &T::stable)};
};

namespace fernwick::game::versions {

/// One entry of a Fabric or Quilt loader list for one game version.
struct LoaderMetaItem {
  LoaderStruct loader;
  std::optional<IntermediaryStruct> intermediary;
  bool operator==(const LoaderMetaItem&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::LoaderMetaItem> {
  using T = fernwick::game::versions::LoaderMetaItem;
  static constexpr std::string_view name = "LoaderMetaItem";
  static constexpr auto fields =
      std::tuple{field("loader", &T::loader), field("intermediary", &T::intermediary)};
};
