#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "serde/enum.h"
#include "serde/record.h"
#include "serde/string_or_list.h"
#include "serde/tagged.h"

// The parts of a version file that say which libraries a game needs, where each file is fetched,
// where the asset index lives and under which conditions a library or an argument applies.

namespace fernwick::game::versions {

/// The machine condition of a rule. An empty `name` or `arch` puts no condition on that point;
/// `version` is kept but never consulted.
struct OSRule {
  std::string name;
  std::string version;
  std::string arch;
  bool operator==(const OSRule&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::OSRule> {
  using T = fernwick::game::versions::OSRule;
  static constexpr std::string_view name = "OSRule";
  static constexpr auto fields = std::tuple{
      field("name", &T::name).defaulted(),
      field("version", &T::version).defaulted(),
      field("arch", &T::arch).defaulted(),
  };
};

namespace fernwick::game::versions {

enum class RuleAction { Allow, Disallow };

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Enum<fernwick::game::versions::RuleAction> {
  using E = fernwick::game::versions::RuleAction;
  static constexpr auto variants =
      std::array{variant(E::Allow, "allow"), variant(E::Disallow, "disallow")};
};

namespace fernwick::game::versions {

/// One rule of a library or of a conditional argument.
struct ApplyRule {
  RuleAction action = RuleAction::Allow;
  std::optional<OSRule> os;
  std::optional<std::map<std::string, bool>> features;
  bool operator==(const ApplyRule&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::ApplyRule> {
  using T = fernwick::game::versions::ApplyRule;
  static constexpr std::string_view name = "ApplyRule";
  static constexpr auto fields = std::tuple{
      field("action", &T::action),
      field("os", &T::os).skip_if_absent(),
      field("features", &T::features).skip_if_absent(),
  };
};

namespace fernwick::game::versions {

/// A launch argument that applies only under its rules. `value` reads from one text or a list.
struct SpecificalArgument {
  std::vector<ApplyRule> rules;
  serde::StringOrList value;
  bool operator==(const SpecificalArgument&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::SpecificalArgument> {
  using T = fernwick::game::versions::SpecificalArgument;
  static constexpr std::string_view name = "SpecificalArgument";
  static constexpr auto fields = std::tuple{
      field("rules", &T::rules).defaulted().skip_if_absent(),
      field("value", &T::value).skip_if_absent(),
  };
};

namespace fernwick::game::versions {

/// One item of a `game` or `jvm` argument list: a plain text or a conditional argument.
using Argument = std::variant<std::string, SpecificalArgument>;

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Untagged<fernwick::game::versions::Argument> {
  static constexpr std::string_view name = "Argument";
};

namespace fernwick::game::versions {

/// The reference to the asset index file.
struct AssetIndex {
  std::string id;
  std::string sha1;
  std::uint32_t size = 0;
  std::uint32_t total_size = 0;
  std::string url;
  bool operator==(const AssetIndex&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::AssetIndex> {
  using T = fernwick::game::versions::AssetIndex;
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),     field("sha1", &T::sha1),
      field("size", &T::size), field("totalSize", &T::total_size),
      field("url", &T::url),
  };
};

namespace fernwick::game::versions {

/// One downloadable file: a library's artifact, a classifier file or a version's own download.
/// `path` is relative to the libraries folder.
struct DownloadItem {
  std::string path;
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const DownloadItem&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::DownloadItem> {
  using T = fernwick::game::versions::DownloadItem;
  static constexpr std::string_view name = "DownloadItem";
  static constexpr auto fields = std::tuple{
      field("path", &T::path).defaulted(),
      field("sha1", &T::sha1),
      field("size", &T::size),
      field("url", &T::url),
  };
};

namespace fernwick::game::versions {

/// The downloads block of a library; classifiers are kept in ascending key order.
struct LibraryDownload {
  std::optional<DownloadItem> artifact;
  std::optional<std::map<std::string, DownloadItem>> classifiers;
  bool operator==(const LibraryDownload&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::LibraryDownload> {
  using T = fernwick::game::versions::LibraryDownload;
  static constexpr std::string_view name = "LibraryDownload";
  static constexpr auto fields = std::tuple{
      field("artifact", &T::artifact).skip_if_absent(),
      field("classifiers", &T::classifiers).skip_if_absent(),
  };
};

namespace fernwick::game::versions {

/// One library of a version file. `name` is its coordinate group:artifact:version[:classifier];
/// `url` is the repository base of a library without a downloads block; `natives` maps an
/// operating-system name to a classifier key.
struct Library {
  std::vector<ApplyRule> rules;
  std::optional<LibraryDownload> downloads;
  std::optional<std::string> url;
  std::optional<std::map<std::string, std::string>> natives;
  std::string name;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha1;
  bool operator==(const Library&) const = default;
};

}  // namespace fernwick::game::versions

template <>
struct fernwick::serde::Record<fernwick::game::versions::Library> {
  using T = fernwick::game::versions::Library;
  static constexpr std::string_view name = "Library";
  static constexpr auto fields = std::tuple{
      field("rules", &T::rules).defaulted().skip_if_absent(),
      field("downloads", &T::downloads).skip_if_absent(),
      field("url", &T::url).skip_if_absent(),
      field("natives", &T::natives).skip_if_absent(),
      field("name", &T::name).defaulted(),
      field("size", &T::size).skip_if_absent(),
      field("sha1", &T::sha1).skip_if_absent(),
  };
};
