// Through the tunnel: a tunnel server (the Go peer: gorilla websocket and hashicorp/yamux) opens
// 8 streams and sends 200 MiB in all, which the host relays to a local TCP echo server and back;
// then the round trip of 32-byte messages on one stream, beside a direct TCP round trip to the
// echo server. The same server measures our host (Yamux, relay) and the Go hashicorp/yamux
// host, one after the other in the same run. Prints only.
//
//   coop_tunnel_bench [MiB in all, 200] [round trips, 2000]

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "coop/tunnel/tunnel_session.h"
#include "net/http/host_map.h"
#include "support/peer_process.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using fernwick::coop::tunnel::TunnelLobby;
using fernwick::coop::tunnel::TunnelState;
using fernwick::test::PeerProcess;

/// The LAN world: echoes every connection, on a thread of its own.
class EchoServer {
 public:
  EchoServer() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    asio::co_spawn(io_, accept(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~EchoServer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
      if (error) co_return;
      socket.set_option(tcp::no_delay(true));
      asio::co_spawn(io_, echo(std::move(socket)), asio::detached);
    }
  }
  static asio::awaitable<void> echo(tcp::socket socket) {
    std::array<char, 65536> buffer{};
    for (;;) {
      auto [error, n] = co_await socket.async_read_some(asio::buffer(buffer),
                                                        asio::as_tuple(asio::use_awaitable));
      if (error) break;
      auto [write_error, written] = co_await asio::async_write(
          socket, asio::buffer(buffer.data(), n), asio::as_tuple(asio::use_awaitable));
      if (write_error) co_return;
    }
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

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
    if (auto eq = word.find('='); eq != std::string::npos)
      out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

std::vector<std::string> server_arguments(const std::string& peer, int mib, int rounds,
                                          std::uint16_t echo_port) {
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

std::string run_ours(const std::string& peer, int mib, int rounds, std::uint16_t echo_port) {
  PeerProcess server(server_arguments(peer, mib, rounds, echo_port));
  auto port = server.read_until("LISTENING ");
  if (!port) return "fail: the server did not start";
  fernwick::coop::tunnel::TunnelOptions options;
  options.host_map = std::make_shared<fernwick::net::http::HostMap>(
      fernwick::net::http::HostMap::parse("wss://api.fernwick.app=ws://127.0.0.1:" + *port)
          .value());
  fernwick::coop::tunnel::TunnelTarget target{"wss://api.fernwick.app/api/v1/coop/tunnel",
                                              "abcdefghij12", "host-secret", echo_port};
  asio::io_context io;
  auto done = asio::co_spawn(
      io,
      fernwick::coop::tunnel::run_tunnel_session(target, std::make_shared<QuietLobby>(), options),
      asio::use_future);
  io.run();
  done.get();
  return server.read_until("RESULT ").value_or("fail: no result");
}

std::string run_go(const std::string& peer, int mib, int rounds, std::uint16_t echo_port) {
  PeerProcess server(server_arguments(peer, mib, rounds, echo_port));
  auto port = server.read_until("LISTENING ");
  if (!port) return "fail: the server did not start";
  PeerProcess host({peer, "-role", "client", "-url", "ws://127.0.0.1:" + *port + "/", "-lan-port",
                    std::to_string(echo_port)});
  auto result = server.read_until("RESULT ").value_or("fail: no result");
  host.wait();
  return result;
}

void print_row(const char* name, const std::string& result) {
  if (result.rfind("ok", 0) != 0) {
    std::printf("%-26s %s\n", name, result.c_str());
    return;
  }
  auto f = fields(result);
  std::printf("%-26s %10s MiB/s %10s s %12s us %12s us %12s us\n", name,
              f["throughput_mib_s"].c_str(), f["seconds"].c_str(), f["rtt_p50_us"].c_str(),
              f["rtt_p99_us"].c_str(), f["direct_p50_us"].c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int mib = argc > 1 ? std::atoi(argv[1]) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
  const std::string peer = FERNWICK_GO_TUNNEL_PEER;
  if (!std::filesystem::exists(peer)) {
    std::printf(
        "skipped: the Go tunnel peer is not built (%s); scripts/deps.sh installs Go and "
        "its packages\n",
        peer.c_str());
    return 0;
  }
  EchoServer echo;
  std::printf("%d MiB over 8 streams, then %d round trips of 32 bytes on one stream\n", mib,
              rounds);
  std::printf("%-26s %16s %12s %15s %15s %15s\n", "host", "throughput", "time", "rtt p50",
              "rtt p99", "direct p50");
  const std::string ours = run_ours(peer, mib, rounds, echo.port());
  const std::string go = run_go(peer, mib, rounds, echo.port());
  print_row("fernwick (yamux, relay)", ours);
  print_row("go hashicorp/yamux", go);
  return 0;
}
