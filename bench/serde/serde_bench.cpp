// Reads a 4,000-object asset index and a 2 MB version list into records and writes them back,
// timed against nlohmann::json parsing the same text into its DOM and dumping that DOM.
// Prints one line per document with the ratios (their time / ours; above 1.0 means we are
// faster).
//
//   serde_bench [fixtures folder]   (default: the shared fixtures beside the repository)

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "serde/enum.h"
#include "serde/json.h"
#include "serde/record.h"
#include "support/bench_timing.h"

namespace {

struct AssetObject {
  std::string hash;
  uint64_t size = 0;
};

struct AssetIndex {
  std::map<std::string, AssetObject> objects;
  std::optional<bool> is_virtual;
  std::optional<bool> map_to_resources;
};

enum class VersionType { Release, Snapshot, OldBeta, OldAlpha, Unknown };

struct Version {
  std::string id;
  VersionType type = VersionType::Unknown;
  std::string url;
  std::optional<std::string> time;
  std::optional<std::string> sha1;
  std::string release_time;
  std::optional<uint32_t> compliance_level;
};

struct Latest {
  std::string release;
  std::string snapshot;
};

struct VersionList {
  Latest latest;
  std::vector<Version> versions;
};

}  // namespace

namespace fernwick::serde {

template <>
struct Record<AssetObject> {
  static constexpr std::string_view name = "AssetObject";
  static constexpr auto fields =
      std::tuple{field("hash", &AssetObject::hash), field("size", &AssetObject::size)};
};
template <>
struct Record<AssetIndex> {
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::tuple{
      field("objects", &AssetIndex::objects),
      field("virtual", &AssetIndex::is_virtual).skip_if_absent(),
      field("map_to_resources", &AssetIndex::map_to_resources).skip_if_absent(),
  };
};
template <>
struct Enum<VersionType> {
  static constexpr auto variants = std::array{
      variant(VersionType::Release, "release"), variant(VersionType::Snapshot, "snapshot"),
      variant(VersionType::OldBeta, "old_beta"), variant(VersionType::OldAlpha, "old_alpha"),
      variant(VersionType::Unknown, "unknown")};
  static constexpr VersionType other = VersionType::Unknown;
};
template <>
struct Record<Version> {
  static constexpr std::string_view name = "Version";
  static constexpr auto fields = std::tuple{
      field("id", &Version::id),
      field("type", &Version::type),
      field("url", &Version::url),
      field("time", &Version::time),
      field("sha1", &Version::sha1),
      field("releaseTime", &Version::release_time),
      field("complianceLevel", &Version::compliance_level).skip_if_absent(),
  };
};
template <>
struct Record<Latest> {
  static constexpr std::string_view name = "Latest";
  static constexpr auto fields =
      std::tuple{field("release", &Latest::release), field("snapshot", &Latest::snapshot)};
};
template <>
struct Record<VersionList> {
  static constexpr std::string_view name = "VersionList";
  static constexpr auto fields =
      std::tuple{field("latest", &VersionList::latest), field("versions", &VersionList::versions)};
};

}  // namespace fernwick::serde

namespace {

namespace serde = fernwick::serde;
using fernwick::bench::best_seconds;
using fernwick::bench::read_file;

// An asset index of `count` objects, made from the entries of a real one with the names made
// unique.
std::string make_asset_index(const std::string& fixture, size_t count) {
  const auto real = serde::from_json<AssetIndex>(fixture);
  AssetIndex big;
  size_t round = 0;
  while (big.objects.size() < count) {
    for (const auto& [name, object] : real.objects) {
      if (big.objects.size() == count) break;
      big.objects.emplace(round == 0 ? name : name + "." + std::to_string(round), object);
    }
    ++round;
  }
  return serde::to_json(big);
}

// A version list of at least `bytes` bytes in the served (", "-separated) layout, made by
// repeating the entries of a real one.
std::string make_version_list(const std::string& fixture, size_t bytes) {
  auto real = nlohmann::ordered_json::parse(fixture);
  auto out = real;
  out["versions"] = nlohmann::ordered_json::array();
  while (out.dump().size() < bytes) {
    for (const auto& v : real["versions"]) out["versions"].push_back(v);
  }
  std::string text = out.dump();
  // Served copies separate tokens with ", " and ": ".
  std::string spaced;
  spaced.reserve(text.size() * 11 / 10);
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    spaced.push_back(c);
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) in_string = !in_string;
    if (!in_string && (c == ',' || c == ':')) spaced.push_back(' ');
  }
  return spaced;
}

volatile size_t SINK = 0;

template <class Record, class Size>
void run(const char* label, const std::string& text, int runs, Size size_of) {
  const Record record = serde::from_json<Record>(text);
  const nlohmann::json dom = nlohmann::json::parse(text);
  const double ours_read =
      best_seconds(runs, [&] { SINK = SINK + size_of(serde::from_json<Record>(text)); });
  const double dom_read =
      best_seconds(runs, [&] { SINK = SINK + nlohmann::json::parse(text).size(); });
  const double ours_write =
      best_seconds(runs, [&] { SINK = SINK + serde::to_json(record).size(); });
  const double dom_write = best_seconds(runs, [&] { SINK = SINK + dom.dump().size(); });
  std::printf(
      "%-26s %8zu bytes | read: ours %7.3f ms, nlohmann DOM %7.3f ms, ratio %5.2f"
      " | write: ours %7.3f ms, nlohmann dump %7.3f ms, ratio %5.2f\n",
      label, text.size(), ours_read * 1e3, dom_read * 1e3, dom_read / ours_read, ours_write * 1e3,
      dom_write * 1e3, dom_write / ours_write);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : FERNWICK_SHARED_FIXTURES;
  const std::string assets =
      make_asset_index(read_file(folder + "/mojang/asset_index_legacy_virtual.json"), 4000);
  const std::string versions = make_version_list(
      read_file(folder + "/mojang/version_manifest_v2.raw-2023-12-18.json"), 2 << 20);
  const int runs = 30;
  run<AssetIndex>("asset index (4000 objects)", assets, runs,
                  [](const AssetIndex& a) { return a.objects.size(); });
  run<VersionList>("version list (2 MB)", versions, runs,
                   [](const VersionList& v) { return v.versions.size(); });
  return 0;
}
