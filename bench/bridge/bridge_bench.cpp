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
// configuration (its access log on, as it is by default), and printed with the ratio: the calls
// per second, the 99th percentile of a call's time and the processor time the server used per
// call, of the bench's own clients and, with wrk on the PATH, of wrk's. After the rounds the
// processor time of the lanes' threads over a few idle seconds shows whether any of them keeps
// a core while nothing comes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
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

// The processes of a server: nginx's master and its workers, or the launcher alone.
std::vector<int> server_processes(int pid) {
  std::vector<int> pids{pid};
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  for (int child = 0; children >> child;) pids.push_back(child);
  return pids;
}

double processor_ms_of(const std::vector<int>& pids) {
  double ms = 0;
  for (const int pid : pids) ms += fernwick::bench::processor_ms(pid);
  return ms;
}

// What one load of one server gave.
struct Load {
  double calls_per_second = 0;
  double p99_ms = 0;
  double processor_us_per_call = 0;
};

// `clients` keep-alive clients of the bench calling as fast as they are answered.
Load own_clients(const Bridge& bridge, int server, int clients, double seconds) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<float>> took(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  const std::vector<int> pids = server_processes(server);
  const double processor_before = processor_ms_of(pids);
  const auto start = Clock::now();
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      Client client(bridge);
      auto& mine = took[static_cast<std::size_t>(i)];
      mine.reserve(1 << 20);
      while (!stop.load(std::memory_order_relaxed)) {
        const auto begin = Clock::now();
        client.call("get_build_time");
        mine.push_back(std::chrono::duration<float, std::milli>(Clock::now() - begin).count());
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const double processor_ms = processor_ms_of(pids) - processor_before;
  std::vector<float> all;
  for (const auto& mine : took) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  if (all.empty()) return {};
  return {static_cast<double>(all.size()) / elapsed, all[all.size() * 99 / 100],
          processor_ms * 1000 / static_cast<double>(all.size())};
}

bool have_wrk() { return std::system("command -v wrk >/dev/null 2>&1") == 0; }

// A wrk figure in milliseconds ("812.00us", "1.20ms", "2.00s").
double wrk_ms(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (text.ends_with("us")) return value / 1000;
  if (text.ends_with("ms")) return value;
  if (text.ends_with("s")) return value * 1000;
  return value;
}

// wrk with `connections` connections (on at most two threads) posting the same call.
Load wrk_clients(const Bridge& bridge, int server, int connections, double seconds,
                 const fs::path& folder) {
  const fs::path script = folder / ("wrk-" + std::to_string(bridge.port) + ".lua");
  std::ofstream(script) << "wrk.method = \"POST\"\nwrk.body = \"{}\"\n"
                        << "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                        << "wrk.headers[\"Authorization\"] = \"Bearer " << bridge.secret
                        << "\"\n";
  platform::Command command;
  command.program = "wrk";
  command.args = {"-t", std::to_string(std::min(connections, 2)), "-c",
                  std::to_string(connections), "-d",
                  std::to_string(std::max(1, static_cast<int>(seconds + 0.5))) + "s",
                  "--latency", "-s", script.string(),
                  "http://127.0.0.1:" + std::to_string(bridge.port) + "/ipc/get_build_time"};
  const std::vector<int> pids = server_processes(server);
  const double processor_before = processor_ms_of(pids);
  const platform::CapturedOutput out = platform::run_and_capture(command);
  const double processor_ms = processor_ms_of(pids) - processor_before;
  Load load;
  std::istringstream lines(out.out);
  long requests = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "Requests/sec:") load.calls_per_second = std::atof(second.c_str());
    if (first == "99%") load.p99_ms = wrk_ms(second);
    if (line.find("requests in") != std::string::npos) requests = std::atol(first.c_str());
  }
  if (requests > 0) load.processor_us_per_call = processor_ms * 1000 / static_cast<double>(requests);
  return load;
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

// The rounds of one load: the launcher's and nginx's, pair by pair.
struct Series {
  bool by_wrk = false;
  int clients = 1;
  std::vector<Load> mine, peer;
};

void print_series(const Series& one) {
  const auto row = [&](const char* what, const char* unit, double Load::*field) {
    std::vector<double> mine, peer, ratios;
    for (std::size_t i = 0; i < one.mine.size() && i < one.peer.size(); ++i) {
      mine.push_back(one.mine[i].*field);
      peer.push_back(one.peer[i].*field);
      ratios.push_back(peer.back() > 0 ? mine.back() / peer.back() : 0);
    }
    std::sort(mine.begin(), mine.end());
    std::sort(peer.begin(), peer.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %-20s %10.3f %-6s | nginx %10.3f %-6s | ratio %.2f (%.2f-%.2f)\n", what,
                median(mine), unit, median(peer), unit, median(ratios), ratios.front(),
                ratios.back());
  };
  std::printf("%s, %d connection%s:\n", one.by_wrk ? "wrk" : "the bench's clients", one.clients,
              one.clients == 1 ? "" : "s");
  row("calls per second", "/s", &Load::calls_per_second);
  row("99th percentile", "ms", &Load::p99_ms);
  row("processor per call", "us", &Load::processor_us_per_call);
}

// Processor time over a stretch in which nothing calls the launcher.
struct IdleTime {
  double seconds = 0;
  int lanes = 0;  ///< threads named "lane N"
  double lanes_ms = 0;
  double all_ms = 0;
};

IdleTime idle_time(int pid, std::chrono::seconds stretch) {
  const auto sample = [pid](IdleTime& into) {
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      double ns = 0;
      std::ifstream(task.path() / "schedstat") >> ns;
      into.all_ms += ns / 1e6;
      if (name.starts_with("lane ")) {
        ++into.lanes;
        into.lanes_ms += ns / 1e6;
      }
    }
  };
  IdleTime before, after;
  sample(before);
  std::this_thread::sleep_for(stretch);
  sample(after);
  return {static_cast<double>(stretch.count()), after.lanes, after.lanes_ms - before.lanes_ms,
          after.all_ms - before.all_ms};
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
  const bool wrk = nginx.process && have_wrk();
  double load_before[3] = {0, 0, 0};
  getloadavg(load_before, 3);
  std::vector<Series> series;
  for (const bool by_wrk : {false, true}) {
    if (by_wrk && !wrk) continue;
    for (const int clients : {1, 16}) series.push_back({by_wrk, clients, {}, {}});
  }
  for (int round = 0; round < rounds; ++round) {
    for (Series& one : series) {
      const auto measure = [&](const Bridge& bridge, int pid) {
        return one.by_wrk ? wrk_clients(bridge, pid, one.clients, seconds, nginx_folder)
                          : own_clients(bridge, pid, one.clients, seconds);
      };
      if (nginx.process && round % 2 == 1)
        one.peer.push_back(measure(nginx.address, nginx.process->pid()));
      one.mine.push_back(measure(launcher.bridge, launcher.process.pid()));
      if (nginx.process && round % 2 == 0)
        one.peer.push_back(measure(nginx.address, nginx.process->pid()));
    }
  }
  double load_after[3] = {0, 0, 0};
  getloadavg(load_after, 3);
  if (nginx.process) stop_nginx(nginx);
  fs::remove_all(nginx_folder);
  // The lanes once the calls have stopped: a lane that keeps a core shows processor time here.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const IdleTime idle = idle_time(launcher.process.pid(), std::chrono::seconds(3));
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
    std::printf("\nbeside nginx (one worker), %d interleaved rounds of %.0f s, load average "
                "%.1f before and %.1f after them; medians, the ratio the median of the rounds' "
                "ratios:\n",
                rounds, seconds, load_before[0], load_after[0]);
    for (const Series& one : series) print_series(one);
  } else {
    for (const Series& one : series) {
      std::printf("get_build_time, %d client(s): %.0f calls/s, 99th %.3f ms, %.1f us per call\n",
                  one.clients, one.mine[0].calls_per_second, one.mine[0].p99_ms,
                  one.mine[0].processor_us_per_call);
    }
  }
  std::printf("idle for %.0f s after the calls: the lanes' threads (%d) used %.2f ms of processor "
              "time, the whole launcher %.2f ms\n",
              idle.seconds, idle.lanes, idle.lanes_ms, idle.all_ms);
  std::printf(
      "open-file limit 1024, slowloris and body flood: call on a fresh connection "
      "median %.2f ms, 99th %.2f ms, max %.2f ms\n",
      attacked[attacked.size() / 2], attacked[attacked.size() * 99 / 100], attacked.back());
  return 0;
}
