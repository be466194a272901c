// The content search through the bridge of the built launcher against the loopback fake of the
// services with 50 ms of added latency: a first page (a new query each round), the same page
// again (answered from the search cache) and a version list, beside the npm Modrinth client
// asking the same fake. The content download beside curl is content_download_bench.
//
// usage: content_search_bench [folder of the npm peer, with its node_modules]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/providers/modrinth/modrinth_versions.h"
#include "support/bench_timing.h"
#include "support/fakes/content_services.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/run_async.h"

namespace {

namespace fs = std::filesystem;
namespace test = fernwick::test;
namespace providers = fernwick::content::providers;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using fernwick::bench::output_of;

// Shared by every timed series and passed to the node peer as its round count, so both sides take
// their figures from the same number of samples.
constexpr int kRounds = 10;

struct Figures {
  double median_ms = 0;
  double best_ms = 0;
};

// Times each call of run on its own and passes it the round index, so the caller can vary the
// request. rounds must be at least 1, since the result reads the sorted vector's elements. The
// median is the element at size / 2: with 10 rounds that is times[5], the sixth fastest, with no
// averaging of the middle two.
template <class F>
Figures timed(int rounds, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run(i);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

// Only the query text varies between calls; every other field is fixed. Two calls with the same
// text therefore send an identical request, which the cached series relies on.
json search_args(const std::string& query) {
  return {{"source", "modrinth"},
          {"projectType", "mod"},
          {"offset", 0},
          {"pageSize", 20},
          {"searchFilter", query},
          {"gameVersion", "1.20.1"},
          {"modloader", "fabric"},
          {"categories", json::array()},
          {"excludedCategories", json::array()}};
}

void print(const char* what, const Figures& ours, const json& peer) {
  std::printf("%-34s fernwick median %7.2f ms (best %7.2f)", what, ours.median_ms, ours.best_ms);
  // A null peer means there are no figures for this row, so only our half is printed. Inside an
  // object, a missing figure prints as 0.00.
  if (peer.is_object())
    std::printf("   peer median %7.2f ms (best %7.2f)", peer.value("median_ms", 0.0),
                peer.value("best_ms", 0.0));
  std::printf("\n");
}

void bench_search(const std::string& peer_dir) {
  test::FakeContentServices services;
  std::vector<json> hits;
  // Twenty hits fill exactly one page of the pageSize that search_args asks for.
  for (int i = 0; i < 20; ++i)
    hits.push_back(test::FakeContentServices::modrinth_hit("p" + std::to_string(i),
                                                           "Mod " + std::to_string(i)));
  services.set_modrinth_hits(hits, 4000);
  std::vector<test::FakeContentVersion> versions;
  for (int i = 0; i < 30; ++i)
    versions.push_back({.id = "v" + std::to_string(i),
                        .version_number = std::to_string(i),
                        .files = {{.name = "mod-" + std::to_string(i) + ".jar", .bytes = "x"}}});
  services.add_modrinth_project("AANobbMI", versions);
  services.set_latency(std::chrono::milliseconds(50));
  // HOME must be set by now, because a path cannot be built from a null pointer. main creates its
  // TempHome before it calls this function.
  const fs::path data = fs::path(std::getenv("HOME")) / ".fernwick";
  // Written before the launcher process is created, so the address of the fake is already on disk
  // when it starts.
  test::write_file(
      data / "common.json",
      json{{"network_settings", {{"modrinth_base_url", services.modrinth_base()}}}}.dump());

  test::LauncherProcess launcher({}, {{"FERNWICK_IP_INFO_URL", services.ip_info_base()}});
  const auto client = launcher.client();
  // Holds the measurements back until the launcher reports its start, so that startup time does
  // not fall into the first round.
  test::eventually([&] { return client.call("has_launcher_start").body == "true"; }, "the start");
  // The text "warm" matches none of the "query N" texts below, so this call does not put a
  // measured first page into the cache.
  client.call("search_modifications", search_args("warm").dump());  // the catalogue, the country

  // Ten different texts, "query 0" to "query 9", so no round repeats an earlier one.
  const auto first = timed(kRounds, [&](int i) {
    client.call("search_modifications", search_args("query " + std::to_string(i)).dump());
  });
  // Must come after the series above: its round 0 already asked for "query 0", so every round here
  // repeats a known request.
  const auto again = timed(
      kRounds, [&](int) { client.call("search_modifications", search_args("query 0").dump()); });
  const auto listed = timed(kRounds, [&](int) {
    test::run_async(
        providers::modrinth::fetch_modrinth_project_versions("AANobbMI", {"fabric"}, {"1.20.1"}));
  });
  // Starts as an empty object because value() throws on a null. Without a peer folder, or when the
  // peer's output does not parse, the lookups below fall back to null and the peer column stays
  // empty.
  json peer = json::object();
  if (!peer_dir.empty()) {
    // Cuts the last three characters off the base address; the peer is handed this shorter root
    // instead of the base the launcher was configured with.
    const std::string root =
        services.modrinth_base().substr(0, services.modrinth_base().size() - 3);
    const auto line = output_of("node " + peer_dir + "/peer.mjs " + root + " AANobbMI " +
                                std::to_string(kRounds));
    // Output that is not JSON is shown as it came, and our own figures are still printed.
    try {
      peer = json::parse(line);
    } catch (const std::exception&) {
      std::printf("the peer printed: %s\n", line.c_str());
    }
  }
  std::printf("search_modifications through the bridge, fake latency 50 ms, %d rounds\n", kRounds);
  print("first page (not cached)", first, peer.value("first", json()));
  print("same page again (cache)", again, peer.value("again", json()));
  print("version list (in process)", listed, peer.value("versions", json()));
}

}  // namespace

int main(int argc, char** argv) {
  // Outlives everything bench_search creates, including the launcher process and the fake
  // services.
  test::TempHome home;
  bench_search(argc > 1 ? argv[1] : "");
  return 0;
}
