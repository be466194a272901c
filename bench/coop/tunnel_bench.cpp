// Through the tunnel: a tunnel server (the Go peer: gorilla websocket and hashicorp/yamux) opens
// 8 streams and sends 200 MiB in all, which the host relays to a local TCP echo server and back;
// then the round trip of 32-byte messages on one stream, beside a direct TCP round trip to the
// echo server. The same server measures our host (Yamux, relay, on the launcher's runtime with
// its one thread per core) and the Go hashicorp/yamux host, in interleaved pairs (the order
// alternates from pair to pair); each pair prints both and the ratio, and the last lines give
// the median ratios. Prints only.
//
//   coop_tunnel_bench [MiB in all, 200] [round trips, 2000] [pairs, 5]

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "coop/tunnel/tunnel_session.h"
#include "support/bench_timing.h"
#include "core/runtime.h"
#include "net/http/host_map.h"
#include "support/peer_process.h"

using fernwick::bench::median;

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using fernwick::coop::tunnel::TunnelLobby;
using fernwick::coop::tunnel::TunnelState;
using fernwick::test::PeerProcess;

/// The LAN world: echoes every connection, on a thread of its own.
class EchoServer {
 public:
  // Port 0 lets the system choose a free port. The acceptor is bound and listening once it is
  // constructed, so port() is valid straight away. The accept coroutine is spawned before the
  // thread starts, because io_.run() returns at once when it has no work.
  EchoServer() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    asio::co_spawn(io_, accept(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  // The accept loop normally has no end, so run() returns only after stop(); joining first would
  // wait forever. The join is required, as destroying a joinable std::thread terminates the
  // program.
  ~EchoServer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  // Gives each connection its own coroutine, so the streams are echoed concurrently on the one
  // thread. Errors arrive as values through as_tuple, and a failed accept ends the loop: open
  // connections go on, but no new ones are taken.
  asio::awaitable<void> accept() {
    for (;;) {
      auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
      if (error) co_return;
      // Turns off Nagle's algorithm, which could otherwise hold back the small replies of the
      // round-trip phase and distort the latency figures.
      socket.set_option(tcp::no_delay(true));
      asio::co_spawn(io_, echo(std::move(socket)), asio::detached);
    }
  }
  // Each chunk is written back completely before the next read, which keeps the byte order and
  // lets a slow reader hold back the sender. The socket and the 64 KiB buffer live in the
  // coroutine frame, so they last as long as the connection.
  static asio::awaitable<void> echo(tcp::socket socket) {
    std::array<char, 65536> buffer{};
    for (;;) {
      auto [error, n] = co_await socket.async_read_some(asio::buffer(buffer),
                                                        asio::as_tuple(asio::use_awaitable));
      // The end of the peer's data also arrives as an error. It leads to the shutdown below, which
      // signals the end of our data after everything echoed so far. A failed write returns
      // directly, as nothing more can be sent.
      if (error) break;
      auto [write_error, written] = co_await asio::async_write(
          socket, asio::buffer(buffer.data(), n), asio::as_tuple(asio::use_awaitable));
      if (write_error) co_return;
    }
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
  }

  // Declared before the acceptor, which is constructed from it and must be destroyed first.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// Drops every state change and answers false whenever it is asked whether the tunnel is still
// wanted, so the session runs without a real lobby behind it.
class QuietLobby : public TunnelLobby {
 public:
  asio::awaitable<void> set_tunnel_state(std::string, TunnelState) override { co_return; }
  asio::awaitable<bool> tunnel_still_wanted(std::string, std::uint16_t) override {
    co_return false;
  }
};

/// key=value pairs of the server's "ok ..." line.
std::map<std::string, std::string> fields(const std::string& result) {
  std::map<std::string, std::string> out;
  std::istringstream words(result);
  for (std::string word; words >> word;) {
    // Splits at the first '='. Words without one, such as the leading "ok", are skipped, and a
    // repeated key keeps its last value. For example, "ok seconds=1.5" gives a single entry,
    // seconds with the value 1.5.
    if (auto eq = word.find('='); eq != std::string::npos)
      out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

std::vector<std::string> server_arguments(const std::string& peer, int mib, int rounds,
                                          std::uint16_t echo_port) {
  // Bytes for each stream; the divisor has to match the "-streams" value below. The default of 200
  // MiB gives 209715200 / 8 = 26214400 bytes, or 25 MiB per stream. The cast comes before the
  // multiplication because from 2048 MiB on the product no longer fits a 32-bit int.
  const long long per_stream = static_cast<long long>(mib) * (1 << 20) / 8;
  return {peer,
          "-role",
          "server",
          "-mode",
          "bench",
          "-streams",
          "8",
          "-size",
          std::to_string(per_stream),
          "-rounds",
          std::to_string(rounds),
          "-echo-port",
          std::to_string(echo_port)};
}

// Runs one measurement with our host inside this process. The server must announce its port first,
// because the host map is built from it. Failures come back as text starting with "fail", which
// print_row and figure tell apart from an "ok" result.
std::string run_ours(fernwick::Runtime& runtime, const std::string& peer, int mib, int rounds,
                     std::uint16_t echo_port) {
  PeerProcess server(server_arguments(peer, mib, rounds, echo_port));
  auto port = server.read_until("LISTENING ");
  if (!port) return "fail: the server did not start";
  fernwick::coop::tunnel::TunnelOptions options;
  // Redirects the wss address used in the target to the server's plain ws port on loopback, so the
  // session is given its usual form of address while the traffic stays on this machine.
  options.host_map = std::make_shared<fernwick::net::http::HostMap>(
      fernwick::net::http::HostMap::parse("wss://api.fernwick.app=ws://127.0.0.1:" + *port)
          .value());
  fernwick::coop::tunnel::TunnelTarget target{"wss://api.fernwick.app/api/v1/coop/tunnel",
                                              "abcdefghij12", "host-secret", echo_port};
  // Blocks until the session has ended; only then is the server's result line read.
  runtime.block_on(fernwick::coop::tunnel::run_tunnel_session(
      target, std::make_shared<QuietLobby>(), options));
  return server.read_until("RESULT ").value_or("fail: no result");
}

// The same measurement with the host as a second process of the peer binary, in its client role.
// The server gets the same arguments as in run_ours, so both hosts face the same load.
std::string run_go(const std::string& peer, int mib, int rounds, std::uint16_t echo_port) {
  PeerProcess server(server_arguments(peer, mib, rounds, echo_port));
  auto port = server.read_until("LISTENING ");
  if (!port) return "fail: the server did not start";
  PeerProcess host({peer, "-role", "client", "-url", "ws://127.0.0.1:" + *port + "/", "-lan-port",
                    std::to_string(echo_port)});
  auto result = server.read_until("RESULT ").value_or("fail: no result");
  // Waits for the host process to exit, so that it does not run on into the next measurement.
  host.wait();
  return result;
}

void print_row(const char* name, const std::string& result) {
  // rfind with position 0 can match only at the very start, so this tests for the prefix "ok". Any
  // other result is printed whole instead of as columns.
  if (result.rfind("ok", 0) != 0) {
    std::printf("%-26s %s\n", name, result.c_str());
    return;
  }
  auto f = fields(result);
  std::printf("%-26s %10s MiB/s %10s s %12s us %12s us %12s us\n", name,
              f["throughput_mib_s"].c_str(), f["seconds"].c_str(), f["rtt_p50_us"].c_str(),
              f["rtt_p99_us"].c_str(), f["direct_p50_us"].c_str());
}

/// A field of a result as a number; 0 when the run failed.
double figure(const std::string& result, const std::string& name) {
  // A field that is absent from an "ok" line also gives 0, since atof turns an empty string into
  // 0.
  if (result.rfind("ok", 0) != 0) return 0;
  return std::atof(fields(result)[name].c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int mib = argc > 1 ? std::atoi(argv[1]) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
  // At least one pair is always run, even when the argument is zero, negative or not a number.
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::string peer = FERNWICK_GO_TUNNEL_PEER;
  if (!std::filesystem::exists(peer)) {
    std::printf(
        "skipped: the Go tunnel peer is not built (%s); scripts/deps.sh installs Go and "
        "its packages\n",
        peer.c_str());
    // A peer that is not built counts as skipped and not as failed, hence exit code 0.
    return 0;
  }
  // One echo server serves both hosts in every pair, so the local end of the relay is the same for
  // each of them.
  EchoServer echo;
  fernwick::Runtime runtime;
  std::printf("%d MiB over 8 streams, then %d round trips of 32 bytes on one stream; %d pairs, "
              "our host on %u runtime threads\n",
              mib, rounds, pairs, fernwick::Runtime::default_worker_count());
  std::printf("%-26s %16s %12s %15s %15s %15s\n", "host", "throughput", "time", "rtt p50",
              "rtt p99", "direct p50");
  std::vector<double> throughput_ratios;
  std::vector<double> rtt_ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    std::string ours;
    std::string go;
    // Pairs with an even index start with our host. With the default of 5 pairs, ours goes first
    // in three and the Go host in two, so a drift of the machine's speed does not always fall on
    // the same side.
    if (pair % 2 == 0) {
      ours = run_ours(runtime, peer, mib, rounds, echo.port());
      go = run_go(peer, mib, rounds, echo.port());
    } else {
      go = run_go(peer, mib, rounds, echo.port());
      ours = run_ours(runtime, peer, mib, rounds, echo.port());
    }
    std::printf("pair %d (%s first)\n", pair + 1, pair % 2 == 0 ? "ours" : "go");
    print_row("fernwick (yamux, relay)", ours);
    print_row("go hashicorp/yamux", go);
    const double ours_mib_s = figure(ours, "throughput_mib_s");
    const double go_mib_s = figure(go, "throughput_mib_s");
    const double ours_rtt = figure(ours, "rtt_p50_us");
    const double go_rtt = figure(go, "rtt_p50_us");
    // A failed run has a throughput of 0. Such a pair is left out of both ratio lists, which also
    // avoids dividing by zero.
    if (ours_mib_s > 0 && go_mib_s > 0) {
      throughput_ratios.push_back(ours_mib_s / go_mib_s);
      // A round trip is a time, where less is better, so this ratio is turned the other way round
      // from the throughput. With 100 us for the Go host and 80 us for ours it is 1.25.
      rtt_ratios.push_back(go_rtt / ours_rtt);
      std::printf("%-26s %10.2fx throughput, %.2fx round trip (above 1: ours is faster)\n",
                  "ratio", throughput_ratios.back(), rtt_ratios.back());
    }
  }
  std::printf("median of %zu pairs: %.2fx the Go host's throughput, %.2fx its round trip\n",
              throughput_ratios.size(), median(throughput_ratios), median(rtt_ratios));
  // Succeeds only if every pair gave a ratio: with 5 pairs, a single failed run leaves 4 entries
  // and the exit code is 1.
  return throughput_ratios.size() == static_cast<std::size_t>(pairs) ? 0 : 1;
}
