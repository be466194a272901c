// A generated pack installed through the bridge of the built launcher from a loopback mirror:
// the time to "done" of each run, a second installation of the same pack beside the first, and
// an update that fails half-way and rolls the installation back, checked byte for byte. With
// "install-only" each run is the install alone (run.sh interleaves such runs with its peers).
//   modpack_bench MIRROR_URL WORK_DIR [RUNS] [PARALLEL] [install-only]
// Prints; run it through bench/modpacks/run.sh, which serves the mirror and times the peers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "support/bridge_launcher.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(folder).string()] = bytes_of(entry.path());
  }
  return files;
}

// The moment the first progress event of `phase` came over the page's event socket.
class PhaseWatch {
 public:
  PhaseWatch(const fernwick::bench::Bridge& bridge, std::string phase)
      : socket_(io_), phase_(std::move(phase)) {
    socket_.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), bridge.port});
    socket_.set_option(beast::websocket::stream_base::decorator(
        [secret = bridge.secret](beast::websocket::request_type& request) {
          request.set(beast::http::field::authorization, "Bearer " + secret);
        }));
    socket_.handshake("127.0.0.1:" + std::to_string(bridge.port), "/events");
    reader_ = std::thread([this] {
      try {
        for (;;) {
          beast::flat_buffer buffer;
          socket_.read(buffer);
          const auto message = json::parse(beast::buffers_to_string(buffer.data()));
          if (message.at("event") == "mod-download:progress" &&
              message.at("payload").at("phase") == phase_) {
            std::lock_guard lock(mutex_);
            if (!seen_) seen_ = Clock::now();
          }
        }
      } catch (const std::exception&) {
        // the launcher closed the socket
      }
    });
  }
  ~PhaseWatch() {
    beast::error_code ignored;
    socket_.next_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    reader_.join();
  }
  std::optional<Clock::time_point> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  asio::io_context io_;
  beast::websocket::stream<asio::ip::tcp::socket> socket_;
  std::string phase_;
  std::mutex mutex_;
  std::optional<Clock::time_point> seen_;
  std::thread reader_;
};

json settings(const std::string& mirror, int parallel) {
  return {{"link_resources", true},
          {"parallel_downloads", parallel},
          {"network_settings",
           {{"modrinth_base_url", mirror + "/modrinth/v2"},
            {"curseforge_base_url", mirror + "/curseforge/v1"},
            {"modrinth_cdn_base_url", ""},
            {"curseforge_cdn_base_url", ""}}}};
}

json install_args() {
  return {{"source", "modrinth"},
          {"modpackId", "benchpack"},
          {"modpackName", "Bench Pack"},
          {"versionId", "v1"}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MIRROR_URL WORK_DIR [RUNS] [PARALLEL] [install-only]\n",
                 argv[0]);
    return 2;
  }
  const std::string mirror = argv[1];
  const fs::path work = argv[2];
  const int runs = argc > 3 ? std::stoi(argv[3]) : 3;
  const int parallel = argc > 4 ? std::stoi(argv[4]) : 16;
  const bool install_only = argc > 5 && std::string(argv[5]) == "install-only";
  const std::vector<std::pair<std::string, std::string>> env = {
      {"FERNWICK_HOST_MAP", "https://cdn.modrinth.com=" + mirror + "/cdn"}};
  const auto prepare = [&](const fs::path& home) {
    fs::create_directories(home / ".fernwick");
    std::ofstream(home / ".fernwick" / "common.json") << settings(mirror, parallel).dump();
  };

  std::vector<double> installs;
  for (int run = 0; run < runs; ++run) {
    asio::io_context io;
    const fs::path home = work / ("home-" + std::to_string(run));
    auto launcher = fernwick::bench::start(io, FERNWICK_BINARY, home, std::nullopt, env, prepare);
    fernwick::bench::Client client(launcher.bridge);
    const auto start = Clock::now();
    const auto answer = json::parse(client.call("install_modpack", install_args().dump()));
    installs.push_back(seconds_since(start));
    if (!answer.is_object()) {
      std::fprintf(stderr, "install failed: %s\n", answer.dump().c_str());
      return 1;
    }
    const fs::path game = home / ".fernwick" / "installations" / answer.at("id").get<std::string>();
    std::printf("install %d: %.3f s to done, %zu files in the game folder\n", run + 1,
                installs.back(), tree(game).size());

    if (run + 1 < runs || install_only) {
      fernwick::bench::stop(launcher);
      continue;
    }
    // The last run's launcher goes on: a second installation of the same pack beside the first.
    const auto second_start = Clock::now();
    const auto second = json::parse(client.call("install_modpack", install_args().dump()));
    if (!second.is_object()) {
      std::fprintf(stderr, "second install failed: %s\n", second.dump().c_str());
      return 1;
    }
    std::printf("second installation of the same pack: %.3f s\n", seconds_since(second_start));
    // One du call counts every inode once, in argument order: what it shows for the second
    // installation is what it adds to the disk.
    const auto installations = home / ".fernwick" / "installations";
    const auto du = "du -sk '" + (installations / ".store").string() + "' '" + game.string() +
                    "' '" + (installations / second.at("id").get<std::string>()).string() +
                    "' > '" + (work / "du.txt").string() + "'";
    if (std::system(du.c_str()) != 0) std::fprintf(stderr, "du failed\n");

    // The player's worlds beside the pack, then an update whose file half-way is missing.
    fs::create_directories(game / "saves" / "World");
    for (int i = 0; i < 20; ++i) {
      std::ofstream(game / "saves" / "World" / ("r." + std::to_string(i) + ".mca"))
          << std::string(256 << 10, static_cast<char>('a' + i));
    }
    const auto before = tree(game);
    PhaseWatch rolling(launcher.bridge, "rolling_back");
    const auto update_start = Clock::now();
    const auto updated = json::parse(client.call(
        "apply_modpack_update",
        json{{"id", answer.at("id")}, {"versionId", "v2"}, {"backupSaves", true}}.dump()));
    const auto update_end = Clock::now();
    const bool rolled_back =
        updated.is_string() && updated.get<std::string>().starts_with("modpack.update.rolledBack|");
    const bool same = tree(game) == before;
    const auto rollback_start = rolling.seen();
    std::printf(
        "failed update of %zu files: %.3f s to the answer, of which the rollback %.3f s; "
        "answer %s; game folder byte for byte as before: %s\n",
        before.size(), std::chrono::duration<double>(update_end - update_start).count(),
        rollback_start ? std::chrono::duration<double>(update_end - *rollback_start).count() : -1.0,
        rolled_back ? "rolledBack" : updated.dump().c_str(), same ? "yes" : "NO");
    fernwick::bench::stop(launcher);
  }
  std::sort(installs.begin(), installs.end());
  std::printf("fernwick median %.3f s (%d runs, %d downloads at once)\n",
              installs[installs.size() / 2], runs, parallel);
  return 0;
}
