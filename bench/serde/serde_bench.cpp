// Reads a 4,000-object asset index and a 2 MB version list into records and writes them back,
// timed against nlohmann::json parsing the same text into its DOM and dumping that DOM.
// Prints one line per document with the ratios (their time / ours; above 1.0 means we are
// faster). Built with simdjson (scripts/deps.sh --bench), a second line per document reads the
// same records with simdjson's on-demand parser, in interleaved pairs, and prints the median of
// the pairs' ratios (ours / simdjson; below 1.0 means we are faster).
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

#ifdef FERNWICK_BENCH_SIMDJSON
#include <simdjson.h>
#include <algorithm>
#include <chrono>
#endif

namespace {

struct AssetObject {
  std::string hash;
  uint64_t size = 0;
};

// The map orders objects by name, whatever their order in the text. The two optionals tell an
// absent flag from one that is false.
struct AssetIndex {
  std::map<std::string, AssetObject> objects;
  std::optional<bool> is_virtual;
  std::optional<bool> map_to_resources;
};

// Unknown also stands for any type text that the other four do not cover.
enum class VersionType { Release, Snapshot, OldBeta, OldAlpha, Unknown };

// The defaults matter to simdjson_versions, which sets only the members it finds: a missing type
// stays Unknown and a missing compliance level stays empty.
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

// Ties each JSON key to a member. The specializations sit in the namespace of the primary template
// and come before the first from_json or to_json call on these types, as the language requires.
template <>
struct Record<AssetObject> {
  static constexpr std::string_view name = "AssetObject";
  static constexpr auto fields =
      std::tuple{field("hash", &AssetObject::hash), field("size", &AssetObject::size)};
};
// The key "virtual" is a C++ keyword, hence the different member name.
template <>
struct Record<AssetIndex> {
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::tuple{
      field("objects", &AssetIndex::objects),
      field("virtual", &AssetIndex::is_virtual).skip_if_absent(),
      field("map_to_resources", &AssetIndex::map_to_resources).skip_if_absent(),
  };
};
// These texts must agree with version_type() below, or the two readers would build different
// records from the same list.
template <>
struct Enum<VersionType> {
  static constexpr auto variants = std::array{
      variant(VersionType::Release, "release"), variant(VersionType::Snapshot, "snapshot"),
      variant(VersionType::OldBeta, "old_beta"), variant(VersionType::OldAlpha, "old_alpha"),
      variant(VersionType::Unknown, "unknown")};
  static constexpr VersionType other = VersionType::Unknown;
};
// The keys are spelled as in the JSON, so releaseTime and complianceLevel differ from their
// members. simdjson_versions repeats the same keys by hand; a field added here has to be added
// there too.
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
  // The fixture must hold at least one object, otherwise the loop below would never reach the
  // count. With three entries a, b, c and a count of 7 the result is a, b, c, a.1, b.1, c.1, a.2.
  const auto real = serde::from_json<AssetIndex>(fixture);
  AssetIndex big;
  size_t round = 0;
  while (big.objects.size() < count) {
    for (const auto& [name, object] : real.objects) {
      // The outer loop looks at the size only between rounds, so this stops the last round at the
      // exact count.
      if (big.objects.size() == count) break;
      // The suffix is needed because emplace leaves the map unchanged when the name is already
      // there.
      big.objects.emplace(round == 0 ? name : name + "." + std::to_string(round), object);
    }
    ++round;
  }
  return serde::to_json(big);
}

// A version list of at least `bytes` bytes in the served (", "-separated) layout, made by
// repeating the entries of a real one.
std::string make_version_list(const std::string& fixture, size_t bytes) {
  // The ordered variant keeps the keys in the order of the fixture, where plain nlohmann::json
  // would sort them.
  auto real = nlohmann::ordered_json::parse(fixture);
  auto out = real;
  out["versions"] = nlohmann::ordered_json::array();
  // Adds whole rounds of entries, so the list needs at least one. The size is measured on the
  // compact text; the spaces added afterwards come on top of it.
  while (out.dump().size() < bytes) {
    for (const auto& v : real["versions"]) out["versions"].push_back(v);
  }
  std::string text = out.dump();
  // Served copies separate tokens with ", " and ": ".
  std::string spaced;
  // Leaves a tenth extra for the added spaces, to avoid growing the string on the way. It is only
  // a hint, and a longer result still fits.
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

// Every result feeds a number into this volatile, which the compiler may not leave out, so the
// timed work cannot be dropped as unused. It is written as SINK = SINK + x because C++20
// deprecates += on a volatile.
volatile size_t SINK = 0;

// Times reading and writing of one document on both sides. The type parameter Record is the type
// to read, such as AssetIndex, and not the serde template; size_of turns a result into the number
// for SINK.
template <class Record, class Size>
void run(const char* label, const std::string& text, int runs, Size size_of) {
  // Both are built once before any timing, so the write figures below contain no parsing.
  const Record record = serde::from_json<Record>(text);
  const nlohmann::json dom = nlohmann::json::parse(text);
  // The record is a temporary, so the time includes destroying it; the same holds for the DOM in
  // the next measurement.
  const double ours_read =
      best_seconds(runs, [&] { SINK = SINK + size_of(serde::from_json<Record>(text)); });
  const double dom_read =
      best_seconds(runs, [&] { SINK = SINK + nlohmann::json::parse(text).size(); });
  const double ours_write =
      best_seconds(runs, [&] { SINK = SINK + serde::to_json(record).size(); });
  const double dom_write = best_seconds(runs, [&] { SINK = SINK + dom.dump().size(); });
  // Times are in milliseconds, and a ratio is theirs over ours: 6 ms for the DOM against 2 ms for
  // the records prints 3.00.
  std::printf(
      "%-26s %8zu bytes | read: ours %7.3f ms, nlohmann DOM %7.3f ms, ratio %5.2f"
      " | write: ours %7.3f ms, nlohmann dump %7.3f ms, ratio %5.2f\n",
      label, text.size(), ours_read * 1e3, dom_read * 1e3, dom_read / ours_read, ours_write * 1e3,
      dom_write * 1e3, dom_write / ours_write);
}

#ifdef FERNWICK_BENCH_SIMDJSON
namespace od = simdjson::ondemand;

// get_string gives a view into the parser's own buffer, which the next document overwrites, so the
// text is copied out. A value that is not a string throws.
std::string text_of(od::value value) { return std::string(std::string_view(value.get_string())); }

// The same records as serde::from_json builds, with simdjson's on-demand parser.
AssetIndex simdjson_assets(od::parser& parser, const simdjson::padded_string& text) {
  // The on-demand parser moves through the text once, so each value is read while the loop stands
  // on its key. The keys may come in any order, and unknown ones are skipped.
  AssetIndex index;
  od::document doc = parser.iterate(text);
  for (auto field : doc.get_object()) {
    const std::string_view key = field.unescaped_key();
    if (key == "objects") {
      for (auto entry : field.value().get_object()) {
        std::string name(std::string_view(entry.unescaped_key()));
        AssetObject object;
        for (auto member : entry.value().get_object()) {
          const std::string_view name_of_member = member.unescaped_key();
          if (name_of_member == "hash")
            object.hash = text_of(member.value());
          else if (name_of_member == "size")
            object.size = member.value().get_uint64();
        }
        // If a name occurs twice, the first object stays.
        index.objects.emplace(std::move(name), std::move(object));
      }
    } else if (key == "virtual") {
      index.is_virtual = bool(field.value().get_bool());
    } else if (key == "map_to_resources") {
      index.map_to_resources = bool(field.value().get_bool());
    }
  }
  return index;
}

// Same mapping as Enum<VersionType>: "old_beta" gives OldBeta, and any text not listed gives
// Unknown.
VersionType version_type(std::string_view text) {
  if (text == "release") return VersionType::Release;
  if (text == "snapshot") return VersionType::Snapshot;
  if (text == "old_beta") return VersionType::OldBeta;
  if (text == "old_alpha") return VersionType::OldAlpha;
  return VersionType::Unknown;
}

// Works like simdjson_assets: one pass forward, choosing the member by key, with every string
// copied into the record.
VersionList simdjson_versions(od::parser& parser, const simdjson::padded_string& text) {
  VersionList list;
  od::document doc = parser.iterate(text);
  for (auto field : doc.get_object()) {
    const std::string_view key = field.unescaped_key();
    if (key == "latest") {
      for (auto member : field.value().get_object()) {
        const std::string_view name = member.unescaped_key();
        if (name == "release")
          list.latest.release = text_of(member.value());
        else if (name == "snapshot")
          list.latest.snapshot = text_of(member.value());
      }
    } else if (key == "versions") {
      for (auto item : field.value().get_array()) {
        // A new record for each item, so a member missing here does not keep the value of the
        // previous version.
        Version version;
        for (auto member : item.get_object()) {
          const std::string_view name = member.unescaped_key();
          if (name == "id")
            version.id = text_of(member.value());
          else if (name == "type")
            version.type = version_type(member.value().get_string());
          else if (name == "url")
            version.url = text_of(member.value());
          else if (name == "time")
            version.time = text_of(member.value());
          else if (name == "sha1")
            version.sha1 = text_of(member.value());
          else if (name == "releaseTime")
            version.release_time = text_of(member.value());
          else if (name == "complianceLevel")
            version.compliance_level = static_cast<uint32_t>(uint64_t(member.value().get_uint64()));
        }
        list.versions.push_back(std::move(version));
      }
    }
  }
  return list;
}

// Ours and simdjson read the same text into the same records, one after the other, `pairs` times
// (each side `reps` reads per timing); prints the medians and the median of the pairs' ratios.
template <class Record, class Read, class Size>
void compare_with_simdjson(const char* label, const std::string& text, Read simdjson_read,
                           Size size_of) {
  using Clock = std::chrono::steady_clock;
  // An odd number, so the median is a real middle value: index 7 of 0 to 14.
  constexpr int kPairs = 15;
  constexpr int kReps = 5;
  // simdjson may read a little past the end of its input and needs the padding. The copy is made
  // once, outside the timings.
  const simdjson::padded_string padded(text);
  // Used again for every read, so its buffers are not allocated anew each time.
  od::parser parser;
  // Compares only the counts from size_of, not the fields. It stops a comparison in which one side
  // would read fewer entries than the other.
  if (size_of(simdjson_read(parser, padded)) != size_of(serde::from_json<Record>(text))) {
    std::fprintf(stderr, "%s: simdjson and ours read different records\n", label);
    std::exit(1);
  }
  // Returns the mean time of one read over kReps reads.
  const auto timed = [&](auto&& read) {
    const auto start = Clock::now();
    for (int i = 0; i < kReps; ++i) SINK = SINK + size_of(read());
    return std::chrono::duration<double>(Clock::now() - start).count() / kReps;
  };
  std::vector<double> ours, theirs, ratios;
  for (int pair = 0; pair < kPairs; ++pair) {
    // Both sides of a pair run right after each other, so a slow spell of the machine tends to hit
    // both and largely cancels out in their ratio.
    ours.push_back(timed([&] { return serde::from_json<Record>(text); }));
    theirs.push_back(timed([&] { return simdjson_read(parser, padded); }));
    ratios.push_back(ours.back() / theirs.back());
  }
  // Takes its vector by value, so sorting does not disturb the caller's order.
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  // The last figure is the median of the ratios, not the ratio of the medians. With ours 3, 4, 8
  // and simdjson 2, 4, 5 the ratios are 1.5, 1.0 and 1.6: it prints 1.50, although both medians
  // are 4. Here a value below 1 means ours is faster, the reverse of the ratios in run().
  std::printf(
      "%-26s %8zu bytes | records: ours %7.3f ms, simdjson %7.3f ms, ours/simdjson %5.2f"
      " (median of %d interleaved pairs)\n",
      label, text.size(), median(ours) * 1e3, median(theirs) * 1e3, median(ratios), kPairs);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : FERNWICK_SHARED_FIXTURES;
  // Both documents are generated before any timing starts and then shared by all the comparisons,
  // so each parser gets the same content.
  const std::string assets =
      make_asset_index(read_file(folder + "/mojang/asset_index_legacy_virtual.json"), 4000);
  // 2 << 20 is 2,097,152 bytes, the least size of the compact text; the spaced text is longer.
  const std::string versions = make_version_list(
      read_file(folder + "/mojang/version_manifest_v2.raw-2023-12-18.json"), 2 << 20);
  const int runs = 30;
  // The size functions return the number of entries, which is cheap to get and adds next to
  // nothing to the timings.
  run<AssetIndex>("asset index (4000 objects)", assets, runs,
                  [](const AssetIndex& a) { return a.objects.size(); });
  run<VersionList>("version list (2 MB)", versions, runs,
                   [](const VersionList& v) { return v.versions.size(); });
#ifdef FERNWICK_BENCH_SIMDJSON
  // Uses the same texts and size functions as above, but reports simdjson in a separate line with
  // its own interleaved timings.
  compare_with_simdjson<AssetIndex>("asset index (4000 objects)", assets, simdjson_assets,
                                    [](const AssetIndex& a) { return a.objects.size(); });
  compare_with_simdjson<VersionList>("version list (2 MB)", versions, simdjson_versions,
                                     [](const VersionList& v) { return v.versions.size(); });
#endif
  return 0;
}
