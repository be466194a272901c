// Speed of the page bridge, measured against the built launcher run headless in a temporary
// home: calls per second of a trivial command with 1 and 16 concurrent keep-alive clients, the
// time from starting the process to `launcher:start` (warm cache) with the processor time its
// threads used until then, and the resident memory and threads of the idle launcher.
//
// usage: bridge_bench [path to fernwick] [seconds per load] [path to a peer fernwick]
//
// With a peer (another build of the launcher, such as the one before a change), the starts and
// the idle memory of both are measured in interleaved runs and printed side by side with the
// ratio. With nginx on the PATH, the calls per second are measured in five interleaved rounds
// beside nginx with one worker answering the same call with the same body from its
// configuration (its access log on, as it is by default), and printed with the ratio.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/bridge_launcher.h"

namespace {

using fernwick::bench::Bridge;
using fernwick::bench::Client;
using fernwick::bench::start;
using fernwick::bench::Started;
using fernwick::bench::stop;
namespace asio = boost::asio;
namespace platform = fernwick::platform;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A free loopback port, as the system hands it out.
std::uint16_t free_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// nginx with one worker that answers POST /ipc/get_build_time with `body` as JSON, as the bridge
// does; nothing when nginx is not on the PATH.
struct Nginx {
  std::optional<platform::Process> process;
  Bridge address;
};

Nginx start_nginx(asio::io_context& io, const fs::path& folder, const std::string& body) {
  if (std::system("command -v nginx >/dev/null 2>&1") != 0) return {};
  fs::remove_all(folder);
  fs::create_directories(folder / "tmp");
  const std::uint16_t port = free_port();
  const std::string run = folder.string();
  std::ofstream(folder / "nginx.conf")
      << "daemon off;\nmaster_process on;\nworker_processes 1;\npid " << run
      << "/nginx.pid;\nerror_log " << run << "/error.log warn;\n"
      << "events { worker_connections 1024; }\nhttp {\n  access_log " << run
      << "/access.log;\n  client_body_temp_path " << run << "/tmp;\n  keepalive_requests "
      << "10000000;\n  keepalive_timeout 65;\n  tcp_nodelay on;\n  server {\n    listen 127.0.0.1:"
      << port << ";\n    location = /ipc/get_build_time {\n      default_type application/json;\n"
      << "      return 200 '" << body << "';\n    }\n  }\n}\n";
  platform::Command command;
  command.program = "nginx";
  command.args = {"-p", run, "-c", run + "/nginx.conf"};
  command.stdout_mode = platform::Output::kNull;
  command.stderr_mode = platform::Output::kNull;
  Nginx nginx{platform::Process::spawn(io.get_executor(), command), Bridge{port, "none"}};
  for (int attempt = 0; attempt < 5000; ++attempt) {
    asio::io_context probe_io;
    asio::ip::tcp::socket probe(probe_io);
    boost::system::error_code error;
    probe.connect({asio::ip::make_address_v4("127.0.0.1"), port}, error);
    if (!error) return nginx;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "nginx did not listen on %u\n", port);
  return {};
}

void stop_nginx(Nginx& nginx) {
  std::system(("kill -QUIT " + std::to_string(nginx.process->pid())).c_str());
  nginx.process->wait_blocking();
}

double calls_per_second(const Bridge& bridge, int clients, double seconds) {
  std::atomic<long> calls{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      Client client(bridge);
      while (!stop.load(std::memory_order_relaxed)) {
        client.call("get_build_time");
        calls.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& thread : threads) thread.join();
  return static_cast<double>(calls) / std::chrono::duration<double>(Clock::now() - start).count();
}

// A number field of /proc/<pid>/status ("VmRSS", "Threads"), or -1.
long status_field(int pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

long resident_kib(int pid) { return status_field(pid, "VmRSS"); }
long thread_count(int pid) { return status_field(pid, "Threads"); }

// Latencies of fresh-connection calls while 1,100 connections send a head that never ends
// (slowloris) and 60 connections without the secret stream a 32 MiB body (body flood).
std::vector<double> latencies_under_attack(const Bridge& bridge, int calls) {
  asio::io_context io;
  const asio::ip::tcp::endpoint to{asio::ip::make_address_v4("127.0.0.1"), bridge.port};
  std::vector<asio::ip::tcp::socket> slow;
  for (int i = 0; i < 1100; ++i) {
    boost::system::error_code ignored;
    slow.emplace_back(io).connect(to, ignored);
    asio::write(slow.back(), asio::buffer(std::string_view("POST /ipc/x HTTP/1.1\r\n")), ignored);
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> flood;
  for (int i = 0; i < 60; ++i) {
    flood.emplace_back([&] {
      const std::string head =
          "POST /ipc/get_build_time HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(bridge.port) +
          "\r\nContent-Length: 33554432\r\n\r\n";
      const std::string chunk(64 * 1024, 'x');
      while (!stop) {
        asio::io_context own;
        asio::ip::tcp::socket socket(own);
        boost::system::error_code ec;
        socket.connect(to, ec);
        if (!ec) asio::write(socket, asio::buffer(head), ec);
        for (int sent = 0; !ec && !stop && sent < 512; ++sent)
          asio::write(socket, asio::buffer(chunk), ec);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> ms;
  for (int i = 0; i < calls; ++i) {
    const auto begin = Clock::now();
    Client(bridge).call("get_build_time");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
  }
  stop = true;
  slow.clear();
  for (auto& thread : flood) thread.join();
  std::sort(ms.begin(), ms.end());
  return ms;
}

// The start and idle figures of one build, gathered over interleaved runs.
struct StartFigures {
  std::vector<double> startups, processor, idle_mib;
  void sort() {
    std::sort(startups.begin(), startups.end());
    std::sort(processor.begin(), processor.end());
    std::sort(idle_mib.begin(), idle_mib.end());
  }
};

double median(const std::vector<double>& sorted) { return sorted[sorted.size() / 2]; }

// One start to launcher:start and, when asked, the resident memory one second after it.
void measure_start(asio::io_context& io, const std::string& binary, const fs::path& home,
                   StartFigures& figures, bool counted) {
  Started started = start(io, binary, home);
  if (counted) {
    figures.startups.push_back(started.ms_to_launcher_start);
    figures.processor.push_back(started.processor_ms_to_launcher_start);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    figures.idle_mib.push_back(resident_kib(started.process.pid()) / 1024.0);
  }
  stop(started);
}

void print_side_by_side(const char* what, const char* unit, const std::vector<double>& mine,
                        const std::vector<double>& peer) {
  std::printf("%-44s %8.1f %s (min %.1f, max %.1f) | peer %8.1f %s (min %.1f, max %.1f) | ratio %.2f\n",
              what, median(mine), unit, mine.front(), mine.back(), median(peer), unit,
              peer.front(), peer.back(), median(mine) / median(peer));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : FERNWICK_BINARY;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  const std::string peer = argc > 3 ? argv[3] : "";
  const fs::path home = fs::temp_directory_path() / "fernwick-bridge-bench";
  asio::io_context io;

  // The first run of each warms the cache and is not counted; with a peer the runs alternate,
  // so that a change of the machine's load falls on both alike.
  StartFigures mine, theirs;
  for (int run = 0; run < 6; ++run) {
    measure_start(io, binary, home, mine, run > 0);
    if (!peer.empty()) measure_start(io, peer, home, theirs, run > 0);
  }
  mine.sort();
  theirs.sort();
  const std::vector<double>& startups = mine.startups;
  const std::vector<double>& processor = mine.processor;

  Started launcher = start(io, binary, home);
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long idle_kib = resident_kib(launcher.process.pid());
  const long idle_threads = thread_count(launcher.process.pid());
  // Interleaved with nginx when it is there, the order turned every round.
  const fs::path nginx_folder = fs::temp_directory_path() / "fernwick-bridge-bench-nginx";
  Nginx nginx =
      start_nginx(io, nginx_folder, Client(launcher.bridge).call("get_build_time"));
  const int rounds = nginx.process ? 5 : 1;
  std::vector<double> one_calls, sixteen_calls, nginx_one, nginx_sixteen;
  for (int round = 0; round < rounds; ++round) {
    for (const int clients : {1, 16}) {
      auto& mine_calls = clients == 1 ? one_calls : sixteen_calls;
      auto& peer_calls = clients == 1 ? nginx_one : nginx_sixteen;
      if (nginx.process && round % 2 == 1)
        peer_calls.push_back(calls_per_second(nginx.address, clients, seconds));
      mine_calls.push_back(calls_per_second(launcher.bridge, clients, seconds));
      if (nginx.process && round % 2 == 0)
        peer_calls.push_back(calls_per_second(nginx.address, clients, seconds));
    }
  }
  if (nginx.process) stop_nginx(nginx);
  fs::remove_all(nginx_folder);
  for (auto* calls : {&one_calls, &sixteen_calls, &nginx_one, &nginx_sixteen})
    std::sort(calls->begin(), calls->end());
  // The blocking pool's threads end after ten idle seconds: what stays is the idle launcher.
  std::this_thread::sleep_until(started + std::chrono::seconds(12));
  const long settled_threads = thread_count(launcher.process.pid());
  stop(launcher);

  Started limited = start(io, binary, home, 1024);
  const std::vector<double> attacked = latencies_under_attack(limited.bridge, 200);
  stop(limited);
  fs::remove_all(home);

  std::printf(
      "process start to launcher:start (warm, median of %zu): %.1f ms (min %.1f, max %.1f)\n",
      startups.size(), startups[startups.size() / 2], startups.front(), startups.back());
  std::printf(
      "processor time of all its threads until then (median of %zu): %.1f ms (min %.1f, max "
      "%.1f)\n",
      processor.size(), processor[processor.size() / 2], processor.front(), processor.back());
  std::printf("resident memory of the idle headless launcher: %.1f MiB, %ld threads\n",
              idle_kib / 1024.0, idle_threads);
  std::printf("threads 12 s after start, the blocking pool's idle threads ended: %ld\n",
              settled_threads);
  if (!peer.empty()) {
    std::printf("\nbeside the peer %s, %zu interleaved starts each:\n", peer.c_str(),
                startups.size());
    print_side_by_side("process start to launcher:start, median", "ms", mine.startups,
                       theirs.startups);
    print_side_by_side("processor time until then, median", "ms", mine.processor,
                       theirs.processor);
    print_side_by_side("resident memory 1 s after launcher:start", "MiB", mine.idle_mib,
                       theirs.idle_mib);
  }
  if (nginx.process) {
    std::printf("\ncalls per second beside nginx (one worker), %d interleaved rounds:\n", rounds);
    print_side_by_side("get_build_time, 1 client", "/s", one_calls, nginx_one);
    print_side_by_side("get_build_time, 16 clients", "/s", sixteen_calls, nginx_sixteen);
  } else {
    std::printf("calls per second of get_build_time, 1 client:   %.0f\n", median(one_calls));
    std::printf("calls per second of get_build_time, 16 clients: %.0f\n", median(sixteen_calls));
  }
  std::printf(
      "open-file limit 1024, slowloris and body flood: call on a fresh connection "
      "median %.2f ms, 99th %.2f ms, max %.2f ms\n",
      attacked[attacked.size() / 2], attacked[attacked.size() * 99 / 100], attacked.back());
  return 0;
}
