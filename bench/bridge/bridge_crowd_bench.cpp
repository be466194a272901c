// The page's calls while a crowd of the player's own user holds partial sign-in heads: each
// stranger connects to the built launcher's bridge, sends the start of a `GET /auth` head that
// never ends, and connects again whenever the bridge closes it. Beside it the page calls
// `get_build_time` one call after another for a few seconds, each on a fresh connection, then on
// eight connections kept alive from before the crowd came, each called every 50 ms (as a browser
// keeps the page's, which calls now and then); the figures are the calls' times. Before the
// crowds, with nobody else there, bursts of 200 of the player's callers released together, each
// a whole `POST /ipc/get_build_info` on a fresh connection, its head in two writes 5 ms apart, or
// its body 20 ms after its head: how many were answered. Only loopback; the crowd is bounded in
// count and lives for one measurement.
//
// usage: bridge_crowd_bench [path to fernwick] [seconds per crowd] [path to a peer fernwick]
//                           [crowd sizes, comma-separated: 0,1000,10000] [the crowd's threads]
//
// With a peer (another build, such as the tree before a change), each crowd is measured on the
// peer right after this build.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "core/usable_cores.h"
#include "platform/file_limit.h"
#include "support/bridge_launcher.h"
#include "support/caller_burst.h"
#include "support/stranger_crowd.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using fernwick::bench::Client;
using fernwick::bench::Started;

// How the page's calls reach the bridge.
enum class Connections { kFresh, kKeptAlive };
// The page's connections kept alive, each called once a round; between rounds they wait idle for
// their next heads.
constexpr std::size_t kKeptAlive = 8;
constexpr auto kRoundPause = std::chrono::milliseconds(50);
constexpr std::size_t kBurstCallers = 200;
constexpr int kBursts = 3;

struct Calls {
  std::vector<double> ms;  ///< sorted
  std::size_t lost = 0;
  std::size_t reconnects = 0;  ///< kept alive: connections made again after one was lost
  std::string first_lost;  ///< why the first lost call got no answer
  bool crowd_in = true;  ///< every stranger connected before the calls
  double reconnects_per_second = 0;  ///< the crowd's, while the page called
  double launcher_cores = 0;         ///< processor time of the launcher over the calls' time
};

double at(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(share * sorted.size()))];
}

Calls page_calls_beside_crowd(const std::string& binary, const fs::path& home,
                              std::size_t strangers, double seconds, std::size_t threads,
                              Connections connections) {
  boost::asio::io_context io;
  Started launcher = fernwick::bench::start(io, binary, home);
  Calls calls;
  std::vector<std::optional<Client>> kept(connections == Connections::kKeptAlive ? kKeptAlive : 0);
  for (std::optional<Client>& connection : kept) {
    connection.emplace(launcher.bridge);
    connection->call("get_build_time");
  }
  {
    const std::string head = "GET /auth?token=x HTTP/1.1\r\nHost: 127.0.0.1:" +
                             std::to_string(launcher.bridge.port) + "\r\n";
    std::optional<fernwick::test::StrangerCrowd> crowd;
    if (strangers > 0) {
      crowd.emplace(launcher.bridge.port,
                    std::vector<fernwick::test::Strangers>{
                        {strangers, fernwick::test::StrangerManner::kHold, head}},
                    threads);
      calls.crowd_in = crowd->wait_until_connected(0, std::chrono::seconds(30));
    }
    const std::size_t connections_before = crowd ? crowd->connections() : 0;
    const double processor_before = fernwick::bench::processor_ms(launcher.process.pid());
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    const auto timed = [&calls](const auto& call) {
      const auto begin = Clock::now();
      try {
        call();
        const auto took = Clock::now() - begin;
        calls.ms.push_back(std::chrono::duration<double, std::milli>(took).count());
        return true;
      } catch (const std::exception& error) {
        if (calls.lost++ == 0) calls.first_lost = error.what();
        return false;
      }
    };
    while (Clock::now() < end) {
      if (connections == Connections::kFresh) {
        timed([&] { Client(launcher.bridge).call("get_build_time"); });
        continue;
      }
      for (std::optional<Client>& connection : kept) {
        if (!connection) {
          ++calls.reconnects;
          connection.emplace(launcher.bridge);
        }
        if (!timed([&] { connection->call("get_build_time"); })) connection.reset();
      }
      std::this_thread::sleep_for(kRoundPause);
    }
    if (crowd)
      calls.reconnects_per_second =
          static_cast<double>(crowd->connections() - connections_before) / seconds;
    calls.launcher_cores =
        (fernwick::bench::processor_ms(launcher.process.pid()) - processor_before) /
        (seconds * 1000);
  }
  kept.clear();
  fernwick::bench::stop(launcher);
  fs::remove_all(home);
  std::sort(calls.ms.begin(), calls.ms.end());
  return calls;
}

void print(const char* build, Connections connections, std::size_t strangers, double seconds,
           const Calls& calls) {
  std::printf(
      "%-6s %-10s %6zu partial heads: %5zu calls in %.0f s, %zu lost, %zu reconnects; p50 %7.2f "
      "ms, p95 %7.2f ms, p99 %7.2f ms, max %7.2f ms; the crowd %.0f connections/s, the launcher "
      "%.2f cores%s\n",
      build, connections == Connections::kFresh ? "fresh" : "8 kept", strangers,
      calls.ms.size(), seconds, calls.lost, calls.reconnects, at(calls.ms, 0.50),
      at(calls.ms, 0.95), at(calls.ms, 0.99), calls.ms.empty() ? 0 : calls.ms.back(),
      calls.reconnects_per_second, calls.launcher_cores,
      calls.crowd_in ? "" : " (not every stranger got in within 30 s)");
  if (calls.lost != 0) std::printf("  the first lost call: %s\n", calls.first_lost.c_str());
  std::fflush(stdout);
}

// Bursts of the player's callers with nobody else there, each way of calling in turn.
void bursts_of_callers(const char* build, const std::string& binary, const fs::path& home) {
  boost::asio::io_context io;
  Started launcher = fernwick::bench::start(io, binary, home);
  const std::string host = "127.0.0.1:" + std::to_string(launcher.bridge.port);
  for (const auto& way :
       fernwick::test::ways_of_calling(host, launcher.bridge.secret, "get_build_info")) {
    std::size_t answered = 0;
    std::map<std::string, std::size_t> lost;
    for (int burst = 0; burst < kBursts; ++burst) {
      for (const auto& [outcome, count] : fernwick::test::burst_of_callers(
               launcher.bridge.port, way.request, kBurstCallers)) {
        if (outcome == "answered")
          answered += count;
        else
          lost[outcome] += count;
      }
    }
    std::printf("%-6s burst of %zu callers, %s: %zu of %zu answered", build, kBurstCallers,
                way.what, answered, kBurstCallers * kBursts);
    for (const auto& [outcome, count] : lost) std::printf("; %zu %s", count, outcome.c_str());
    std::printf("\n");
    std::fflush(stdout);
  }
  fernwick::bench::stop(launcher);
  fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : FERNWICK_BINARY;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 7.0;
  const std::string peer = argc > 3 ? argv[3] : "";
  std::vector<std::size_t> crowds;
  std::istringstream sizes(argc > 4 ? argv[4] : "0,1000,10000");
  for (std::string size; std::getline(sizes, size, ',');) crowds.push_back(std::stoul(size));
  // By default half the cores the bench may use, the page's caller one of the rest; the launcher
  // has what is left besides.
  const std::size_t threads =
      argc > 5 ? std::stoul(argv[5]) : std::max(1u, fernwick::usable_cores() / 2);
  // The crowd's connections are this process's handles.
  fernwick::platform::raise_open_file_limit();
  const auto limit = fernwick::platform::open_file_limit();
  std::printf("open-file limit of the bench: %llu; cores it may use: %u; the crowd's threads: %zu\n",
              static_cast<unsigned long long>(limit.soft), fernwick::usable_cores(), threads);
  const fs::path home = fs::temp_directory_path() / "fernwick-bridge-crowd-bench";
  bursts_of_callers("this", binary, home);
  if (!peer.empty() && peer != "-") bursts_of_callers("peer", peer, home);
  for (const std::size_t strangers : crowds) {
    if (strangers + 100 > limit.soft) {
      std::printf("%zu partial heads need more handles than the limit allows; skipped\n",
                  strangers);
      continue;
    }
    for (const Connections connections : {Connections::kFresh, Connections::kKeptAlive}) {
      print("this", connections, strangers, seconds,
            page_calls_beside_crowd(binary, home, strangers, seconds, threads, connections));
      if (!peer.empty() && peer != "-")
        print("peer", connections, strangers, seconds,
              page_calls_beside_crowd(peer, home, strangers, seconds, threads, connections));
    }
  }
  return 0;
}
