// Reads a modern game version file and a loader profile and merges them, 10,000 times, and reads
// the full game version list; each beside nlohmann::json parsing the same texts into its DOM
// (and, for the merge, appending the child's lists to the parent's DOM) in the same run.
// Prints one line per measurement with the ratio (their time / ours; above 1.0 means we are
// faster).
//
//   game_versions_bench [fixtures folder]   (default: the shared fixtures beside the repository)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/versions/game_version_list.h"
#include "game/versions/version_file.h"
#include "game/versions/version_merge.h"
#include "serde/json.h"
#include "support/bench_timing.h"

namespace {

namespace versions = fernwick::game::versions;
using Clock = std::chrono::steady_clock;
using fernwick::bench::best_seconds;
using fernwick::bench::read_file;

volatile size_t SINK = 0;

size_t ours_merge(const std::string& parent_text, const std::string& child_text) {
  versions::MinecraftVersionManifest merged = versions::deserialize_version_manifest(parent_text);
  versions::merge_version_manifest(merged, versions::deserialize_version_manifest(child_text));
  return merged.libraries.size();
}

size_t dom_merge(const std::string& parent_text, const std::string& child_text) {
  nlohmann::json parent = nlohmann::json::parse(parent_text);
  nlohmann::json child = nlohmann::json::parse(child_text);
  auto& libraries = parent["libraries"];
  for (auto& library : child["libraries"]) libraries.push_back(std::move(library));
  if (child.contains("mainClass")) parent["mainClass"] = child["mainClass"];
  for (const char* list : {"game", "jvm"}) {
    for (auto& item : child["arguments"][list])
      parent["arguments"][list].push_back(std::move(item));
  }
  return libraries.size();
}

// The merge of records already read; the copies it consumes are made just before each merge,
// outside the timed part.
double merge_only_seconds(const std::string& parent_text, const std::string& child_text,
                          int merges) {
  const auto parent = versions::deserialize_version_manifest(parent_text);
  const auto child = versions::deserialize_version_manifest(child_text);
  double total = 0;
  for (int i = 0; i < merges; ++i) {
    versions::MinecraftVersionManifest merged = parent;
    versions::MinecraftVersionManifest added = child;
    const auto start = Clock::now();
    versions::merge_version_manifest(merged, std::move(added));
    total += std::chrono::duration<double>(Clock::now() - start).count();
    SINK = SINK + merged.libraries.size();
  }
  return total;
}

void report(const char* label, size_t bytes, int repeats, double ours, double theirs) {
  std::printf("%-44s %8zu bytes x %5d | ours %8.2f us each, nlohmann %8.2f us each, ratio %5.2f\n",
              label, bytes, repeats, ours * 1e6 / repeats, theirs * 1e6 / repeats, theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : FERNWICK_SHARED_FIXTURES;
  const std::string parent = read_file(folder + "/mojang/version_1.21.4.json");
  const std::string child =
      read_file(folder + "/loaders/fabric/profile_fabric-loader-0.16.9-1.21.1.installed.json");
  const std::string list = read_file(folder + "/mojang/version_manifest_v2.json");

  constexpr int kMerges = 10000;
  const double ours = best_seconds(3, [&] {
    for (int i = 0; i < kMerges; ++i) SINK = SINK + ours_merge(parent, child);
  });
  const double theirs = best_seconds(3, [&] {
    for (int i = 0; i < kMerges; ++i) SINK = SINK + dom_merge(parent, child);
  });
  report("read + merge 1.21.4 with a Fabric profile", parent.size() + child.size(), kMerges, ours,
         theirs);
  std::printf("%-44s %8s         x %5d | ours %8.2f us each\n", "  of which the merge alone", "",
              kMerges, merge_only_seconds(parent, child, kMerges) * 1e6 / kMerges);

  constexpr int kLists = 200;
  const double ours_list = best_seconds(3, [&] {
    for (int i = 0; i < kLists; ++i) {
      SINK =
          SINK + fernwick::serde::from_json<versions::MinecraftVersionList>(list).versions.size();
    }
  });
  const double theirs_list = best_seconds(3, [&] {
    for (int i = 0; i < kLists; ++i) SINK = SINK + nlohmann::json::parse(list)["versions"].size();
  });
  report("read the full game version list", list.size(), kLists, ours_list, theirs_list);
  return 0;
}
