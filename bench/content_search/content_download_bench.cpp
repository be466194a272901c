// One 20 MiB content download with its SHA-1 through the content store's download (as a mod
// install fetches it) beside curl on the same URL and loopback server, interleaved round by
// round: fernwick, then curl, each into a folder without the file, then the SHA-1 of the same
// bytes on this thread. A download that checks its digest cannot end before either of the
// other two could: the floor of each round is the longer of curl's transfer and that hash, and
// the figure is the median of our time over the floor, round by round.
//
// usage: content_download_bench [rounds, default 15]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../http/bench_server.h"
#include "content/providers/store_download.h"
#include "net/http/sha1.h"
#include "store/content_stores.h"
#include "support/bench_timing.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/temp_home.h"

using fernwick::bench::median;
using fernwick::bench::output_of;

namespace {

namespace fs = std::filesystem;
namespace test = fernwick::test;
namespace providers = fernwick::content::providers;
using Clock = std::chrono::steady_clock;

// The system's load averages over 1, 5 and 15 minutes: what the figures were taken beside.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  test::TempHome home;
  std::string blob(20u << 20, '\0');
  std::mt19937_64 random(7);
  for (auto& c : blob) c = static_cast<char>(random());
  const std::string sha1 = fernwick::net::http::sha1_hex(blob);
  fernwick::bench::BenchServer server("", blob, 2);
  const std::string url = server.base_url() + "/blob/mod.jar";
  test::TempFolder work("fernwick-download-bench");
  fernwick::store::ContentStores stores(work / "data");
  // One client for every round, as the launcher keeps its shared one.
  const fernwick::net::http::HttpClient client;
  const fs::path ours_file = work / "game" / "mods" / "mod.jar";
  const fs::path curl_file = work / "curl" / "mod.jar";
  fs::create_directories(curl_file.parent_path());
  std::vector<double> ours;
  std::vector<double> curl;
  std::vector<double> hashing;
  std::vector<double> floors;
  std::vector<double> ratios;
  const std::string load_before = load_average();
  for (int i = 0; i < rounds; ++i) {
    fs::remove(ours_file);
    providers::StoreDownload download{
        .url = url,
        .destination = ours_file,
        .expected_size = blob.size(),
        .domain = fernwick::store::Domain::kMods,
        .digest = providers::PublishedDigest{providers::DigestAlgorithm::kSha1, sha1}};
    providers::DownloadContext context{.client = client, .stores = &stores};
    const auto start = Clock::now();
    test::run_async(providers::download_to_store(std::move(download), std::move(context)));
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    fs::remove(curl_file);
    const auto seconds =
        output_of("curl -s -o " + curl_file.string() + " -w '%{time_total}' " + url);
    curl.push_back(std::stod(seconds) * 1000);
    const auto hash_start = Clock::now();
    if (fernwick::net::http::sha1_hex(blob) != sha1) return 1;
    hashing.push_back(std::chrono::duration<double, std::milli>(Clock::now() - hash_start).count());
    floors.push_back(std::max(curl.back(), hashing.back()));
    ratios.push_back(ours.back() / floors.back());
  }
  const double ratio = median(ratios);
  std::printf("load average %s before, %s after\n", load_before.c_str(), load_average().c_str());
  std::printf(
      "one 20 MiB download with its SHA-1, %d interleaved rounds: fernwick median %.2f ms (best "
      "%.2f); curl median %.2f ms (best %.2f); SHA-1 of the bytes on one core median %.2f ms; "
      "floor (the longer of the two) median %.2f ms; fernwick over the floor, median of the "
      "rounds: %.2fx (curl's speed over ours %.2fx), goal <= 1.1x: %s\n",
      rounds, median(ours), *std::min_element(ours.begin(), ours.end()), median(curl),
      *std::min_element(curl.begin(), curl.end()), median(hashing), median(floors), ratio,
      median(curl) / median(ours), ratio <= 1.1 ? "met" : "MISSED");
  return 0;
}
