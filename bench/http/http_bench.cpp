// Throughput of the shared HTTP client beside `curl --parallel --parallel-max N` on the same
// URL list, against one loopback server, in one run:
//   - 1,000 small GETs read into memory (requests per second),
//   - 200 downloads of 1 MiB streamed to files with their SHA-1 checked (MB/s),
// each at 8 and 16 transfers at once. Every figure is the best of `rounds` runs (default 5).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "bench_server.h"
#include "net/http/download.h"
#include "net/http/request.h"
#include "net/http/sha1.h"
#include "net/http/shared_client.h"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace fernwick;

constexpr std::size_t kSmallCount = 1000;
constexpr std::size_t kBlobCount = 200;
constexpr std::size_t kBlobSize = 1 << 20;

struct Workload {
  std::string name;
  std::vector<std::string> urls;
  bool download = false;
  std::uint64_t bytes = 0;  // payload bytes of one run
};

// The fixed seed gives the same bytes in every run, so results can be compared. Each byte is the
// low eight bits of one draw.
std::string blob_content() {
  std::mt19937_64 random(42);
  std::string out(kBlobSize, '\0');
  for (auto& c : out) c = static_cast<char>(random());
  return out;
}

// Runs `count` jobs with at most `parallel` at once on a two-thread io_context.
double run_ours(const Workload& work, unsigned parallel, const fs::path& dir,
                const std::string& sha1) {
  asio::io_context io(2);
  // The threads call io.run() before there is any work; without the guard run() could return at
  // once and the workers would never be resumed.
  auto guard = asio::make_work_guard(io);
  std::vector<std::jthread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([&io] { io.run(); });
  net::http::HttpClient client = net::http::http_client();
  // Shared by all workers: each takes the next free index, so a URL is fetched once and a fast
  // worker takes more of them. With 1,000 URLs and 8 workers it ends at 1,008, as every worker
  // draws one index past the end before it stops.
  std::atomic<std::size_t> next = 0;
  std::atomic<std::size_t> failures = 0;
  std::latch done(parallel);
  // g++ 12 destroys temporaries inside a co_await expression twice: requests are named first.
  auto worker = [&]() -> asio::awaitable<void> {
    for (std::size_t i = next++; i < work.urls.size(); i = next++) {
      try {
        if (work.download) {
          net::http::DownloadRequest request{
              .url = work.urls[i], .target = dir / fmt::format("f{}", i), .expected_sha1 = sha1};
          auto result = co_await net::http::download_to_file(client, std::move(request));
          if (!result) ++failures;
        } else {
          net::http::RequestOptions request = net::http::new_request_options("GET", work.urls[i]);
          auto body = co_await net::http::request_bytes(std::move(request));
          // Every small answer has a body, so an empty one counts as a failure.
          if (body.empty()) ++failures;
        }
      } catch (const std::exception&) {
        // Counted and not passed on: an exception that left the worker would skip count_down() and
        // leave done.wait() blocked.
        ++failures;
      }
    }
    done.count_down();
  };
  // The threads and the client exist by now, so their setup is not timed.
  const auto start = Clock::now();
  for (unsigned i = 0; i < parallel; ++i) asio::co_spawn(io, worker(), asio::detached);
  done.wait();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Must come before the end of the function: the jthreads join there, and run() does not return
  // while the guard holds it.
  guard.reset();
  if (failures > 0) fmt::print(stderr, "ours: {} failed transfers\n", failures.load());
  return seconds;
}

// Hands curl the whole URL list in a config file. The time includes starting the shell and curl,
// and curl only writes the files, with no SHA-1 check.
double run_curl(const Workload& work, unsigned parallel, const fs::path& dir) {
  const fs::path config = dir / "curl.cfg";
  {
    // The inner block closes the stream, so the list is complete on disk before curl reads it.
    std::ofstream out(config);
    for (std::size_t i = 0; i < work.urls.size(); ++i) {
      out << "url = \"" << work.urls[i] << "\"\n";
      out << "output = \"" << (work.download ? (dir / fmt::format("f{}", i)).string() : "/dev/null")
          << "\"\n";
    }
  }
  const std::string command = fmt::format(
      "curl --silent --show-error --no-progress-meter --fail --noproxy '*' --parallel "
      "--parallel-max {} -K '{}'",
      parallel, config.string());
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0) fmt::print(stderr, "curl exited with {}\n", status);
  return seconds;
}

// Empties the folder but keeps it, so each run creates its files anew. This also removes curl.cfg,
// which run_curl writes again every time.
void clear(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number; max turns that into one round.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string blob = blob_content();
  const std::string blob_sha1 = net::http::sha1_hex(blob);
  bench::BenchServer server(std::string(512, 'x'), blob, 3);

  Workload small{"1,000 small GETs", {}, false, 0};
  for (std::size_t i = 0; i < kSmallCount; ++i)
    small.urls.push_back(server.base_url() + fmt::format("/small/{}", i));
  small.bytes = kSmallCount * 512;
  Workload blobs{"200 x 1 MiB downloads + SHA-1", {}, true, 0};
  for (std::size_t i = 0; i < kBlobCount; ++i)
    blobs.urls.push_back(server.base_url() + fmt::format("/blob/{}", i));
  blobs.bytes = kBlobCount * kBlobSize;

  // The process id keeps two benchmarks running at the same time out of each other's files.
  const fs::path dir =
      fs::temp_directory_path() / fmt::format("fernwick-http-bench-{}", ::getpid());
  fs::create_directories(dir);
  fmt::print("{:<32} {:>3} {:>14} {:>14} {:>7}\n", "workload", "N", "fernwick", "curl", "ratio");
  for (const Workload* work : {&small, &blobs}) {
    for (unsigned parallel : {8u, 16u}) {
      // Larger than any real time, so the first round always replaces it.
      double ours = 1e9;
      double theirs = 1e9;
      for (int round = 0; round < rounds; ++round) {
        ours = std::min(ours, run_ours(*work, parallel, dir, blob_sha1));
        clear(dir);
        theirs = std::min(theirs, run_curl(*work, parallel, dir));
        clear(dir);
      }
      // A megabyte is 1e6 bytes here: 200 blobs are 209,715,200 bytes, so 0.5 s prints as 419
      // MB/s. The small workload shows requests instead: 1,000 in 0.25 s is 4000 req/s.
      auto figure = [&](double seconds) {
        return work->download ? fmt::format("{:.0f} MB/s", work->bytes / 1e6 / seconds)
                              : fmt::format("{:.0f} req/s", work->urls.size() / seconds);
      };
      // The last column is curl's time over ours: 0.6 s against 0.4 s prints 1.50, and above 1 we
      // are faster.
      fmt::print("{:<32} {:>3} {:>14} {:>14} {:>7.2f}\n", work->name, parallel, figure(ours),
                 figure(theirs), theirs / ours);
    }
  }
  fs::remove_all(dir);
  return 0;
}
