#include "coop/tunnel/stream_relay.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "net/yamux/session.h"
#include "net/yamux/tcp_transport.h"
#include "support/log_capture.h"
#include "support/own_sockets.h"
#include "support/run_async.h"
#include "tunnel_test_support.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;
using test::preamble;
using test::read_all;

/// The host's side of a tunnel (client role) and the tunnel server's (server role) over TCP.
struct SessionPair {
  std::unique_ptr<net::yamux::Session> host;
  std::unique_ptr<net::yamux::Session> server;
};

asio::awaitable<SessionPair> connect_sessions(asio::any_io_executor ex) {
  tcp::acceptor acceptor(ex, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  tcp::socket host_socket(ex);
  co_await host_socket.async_connect(acceptor.local_endpoint(), asio::use_awaitable);
  auto server_socket = co_await acceptor.async_accept(asio::use_awaitable);
  net::yamux::SessionConfig server_config;
  server_config.role = net::yamux::Role::kServer;
  co_return SessionPair{
      std::make_unique<net::yamux::Session>(ex,
                                            net::yamux::make_tcp_transport(std::move(host_socket))),
      std::make_unique<net::yamux::Session>(
          ex, net::yamux::make_tcp_transport(std::move(server_socket)), server_config)};
}

struct RelayOutcome {
  std::optional<std::string> error;
  std::string echoed;  ///< what the tunnel server read back until the stream ended
  std::size_t lan_connections = 0;
};

/// The tunnel server opens a stream, sends `sent` (closing its side unless `keep_open`), and
/// reads until the stream ends, while the host relays it to a LAN echo server.
RelayOutcome relay(std::string sent, bool keep_open = false,
                   std::chrono::milliseconds preamble_timeout = 2000ms) {
  RelayOutcome outcome;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    test::LanEchoServer lan(ex);
    auto sessions = co_await connect_sessions(ex);
    auto opened = co_await sessions.server->open();
    co_await opened->write(sent);
    if (!keep_open) opened->close_write();
    auto accepted = co_await sessions.host->accept();
    std::optional<std::string> error;
    bool relay_done = false;
    asio::co_spawn(
        ex,
        [&, stream = std::move(*accepted)]() mutable -> asio::awaitable<void> {
          error = co_await relay_tunnel_stream(stream, lan.port(), preamble_timeout);
          relay_done = true;
        },
        asio::detached);
    outcome.echoed = co_await read_all(*opened);
    while (!relay_done) co_await test::pause(5ms);
    outcome.error = error;
    outcome.lan_connections = lan.connections();
    lan.stop();
  });
  return outcome;
}

TEST(StreamRelayTest, PreambleDecidesWhetherTheStreamReachesTheLanWorld) {
  std::string largest = R"({"peer_ip":"203.0.113.9"})";
  largest.resize(4096, ' ');
  struct Case {
    std::string name;
    std::string sent;
    std::optional<std::string> error_prefix;  ///< none: relayed, the game bytes echoed
    std::string echoed;
  };
  const Case cases[] = {
      {"4096 bytes", preamble(largest) + "game bytes", std::nullopt, "game bytes"},
      {"empty object and game bytes in the same message", preamble("{}") + "\x01\x02xyz",
       std::nullopt, "\x01\x02xyz"},
      {"other keys", preamble(R"({"peer_ip":"::1","region":"eu"})") + "a", std::nullopt, "a"},
      {"4097 bytes", preamble(std::string(4097, ' ')), "preamble too large: 4097", ""},
      {"length 0", preamble(""), "preamble json: ", ""},
      {"peer_ip a number", preamble(R"({"peer_ip":5})") + "a", "preamble json: ", ""},
      {"two bytes", std::string("\0\0", 2), "preamble length: ", ""},
      {"body cut short", preamble("{}   ").substr(0, 6), "preamble body: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = relay(c.sent);
    if (!c.error_prefix) {
      EXPECT_EQ(outcome.error, std::nullopt);
      EXPECT_EQ(outcome.echoed, c.echoed);
      EXPECT_EQ(outcome.lan_connections, 1u);
    } else {
      ASSERT_TRUE(outcome.error.has_value());
      EXPECT_EQ(outcome.error->rfind(*c.error_prefix, 0), 0u) << *outcome.error;
      EXPECT_EQ(outcome.lan_connections, 0u);
      EXPECT_NE(outcome.echoed.find("<stream reset>"), std::string::npos) << outcome.echoed;
    }
  }
}

TEST(StreamRelayTest, StreamThatNeverSendsItsPreambleIsClosed) {
  auto outcome = relay(std::string(), /*keep_open=*/true, 200ms);
  EXPECT_EQ(outcome.error, "preamble not received within 200 ms");
  EXPECT_EQ(outcome.echoed, "<stream reset>");
  EXPECT_EQ(outcome.lan_connections, 0u);
}

TEST(StreamRelayTest, DialsOnlyLoopbackAtTheLanPortAndClosesTheStreamWhenNothingListens) {
  const std::uint16_t port = fernwick::test::refused_port();
  std::optional<std::string> error;
  std::string echoed;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto sessions = co_await connect_sessions(ex);
    auto opened = co_await sessions.server->open();
    co_await opened->write(preamble("{}") + "x");
    auto accepted = co_await sessions.host->accept();
    error = co_await relay_tunnel_stream(*accepted, port);
    accepted->reset();
    echoed = co_await read_all(*opened);
  });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind(fmt::format("dial LAN {}: ", port), 0), 0u) << *error;
  EXPECT_EQ(echoed, "<stream reset>");
}

TEST(StreamRelayTest, GameClosingFirstStillLetsThePlayersBytesThrough) {
  std::optional<std::string> error;
  std::string from_game;
  std::string at_game;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    tcp::acceptor world(ex, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    asio::co_spawn(
        ex,
        [&]() -> asio::awaitable<void> {
          auto socket = co_await world.async_accept(asio::use_awaitable);
          co_await asio::async_write(socket, asio::buffer(std::string_view("bye")),
                                     asio::use_awaitable);
          socket.shutdown(tcp::socket::shutdown_send);
          std::string all;
          co_await asio::async_read(socket, asio::dynamic_buffer(all),
                                    asio::as_tuple(asio::use_awaitable));
          at_game = all;
        },
        asio::detached);
    auto sessions = co_await connect_sessions(ex);
    auto opened = co_await sessions.server->open();
    co_await opened->write(preamble("{}") + "hello");
    auto accepted = co_await sessions.host->accept();
    bool relay_done = false;
    asio::co_spawn(
        ex,
        [&, stream = std::move(*accepted)]() mutable -> asio::awaitable<void> {
          error = co_await relay_tunnel_stream(stream, world.local_endpoint().port());
          relay_done = true;
        },
        asio::detached);
    from_game = co_await read_all(*opened);
    co_await opened->write(" after the game closed");
    opened->close_write();
    while (!relay_done) co_await test::pause(5ms);
  });
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(from_game, "bye");
  EXPECT_EQ(at_game, "hello after the game closed");
}


// Whichever side fails, and while the other side waits, the relay ends at once with the
// failure's text, logged once.
TEST(StreamRelayTest, SideThatFailsWhileTheOtherWaitsEndsTheRelayWithItsText) {
  struct Case {
    const char* name;
    bool game_resets;  ///< else the player resets the stream
    std::string_view logged;
  };
  const Case cases[] = {
      {"the game drops its connection", true,
       "coop: player stream ended: relay: Connection reset by peer"},
      {"the player resets the stream", false, "coop: player stream ended: relay: stream reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fernwick::test::LogCapture log;
    test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      tcp::acceptor world(ex, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
      auto sessions = co_await connect_sessions(ex);
      auto opened = co_await sessions.server->open();
      co_await opened->write(preamble("{}"));
      auto accepted = co_await sessions.host->accept();
      asio::co_spawn(ex,
                     forward_tunnel_stream(std::move(*accepted), world.local_endpoint().port()),
                     asio::detached);
      auto game = co_await world.async_accept(asio::use_awaitable);
      if (c.game_resets) {
        game.set_option(tcp::socket::linger(true, 0));
        game.close();
        // The relay has let go of its stream once the player's side sees it end.
        co_await read_all(*opened);
      } else {
        opened->reset();
        // The relay has let go of its LAN connection once the game's side sees it end.
        std::string rest;
        co_await asio::async_read(game, asio::dynamic_buffer(rest),
                                  asio::as_tuple(asio::use_awaitable));
      }
    });
    std::vector<std::string> warned;
    for (const auto& record : log.records()) {
      if (record.level == "warning") warned.push_back(record.text);
    }
    EXPECT_EQ(warned, std::vector<std::string>{std::string(c.logged)});
  }
}

std::string pattern(std::size_t size, int seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed) & 0xff);
  return out;
}

// The relay writes its LAN socket without waiting while the socket takes bytes, and waits once
// it does not: a game that reads nothing for a while (its socket buffers and then the stream's
// window fill up) and then reads everything gets every byte, in order, while sending as much.
TEST(StreamRelayTest, GameThatReadsLateGetsEveryByteInOrderBothWays) {
  const std::string to_game = pattern(24u << 20, 1);
  const std::string from_game = pattern(24u << 20, 2);
  std::optional<std::string> error;
  std::string at_game;
  std::string at_player;
  bool game_done = false;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    tcp::acceptor world(ex, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    asio::co_spawn(
        ex,
        [&]() -> asio::awaitable<void> {
          auto socket = co_await world.async_accept(asio::use_awaitable);
          asio::co_spawn(
              ex,
              [&socket, &from_game]() -> asio::awaitable<void> {
                co_await asio::async_write(socket, asio::buffer(from_game), asio::use_awaitable);
                socket.shutdown(tcp::socket::shutdown_send);
              },
              asio::detached);
          // A slow game, not a wait for state: the relay meets a full socket meanwhile.
          co_await test::pause(300ms);
          co_await asio::async_read(socket, asio::dynamic_buffer(at_game),
                                    asio::as_tuple(asio::use_awaitable));
          game_done = true;
        },
        asio::detached);
    auto sessions = co_await connect_sessions(ex);
    auto opened = co_await sessions.server->open();
    auto accepted = co_await sessions.host->accept();
    bool relay_done = false;
    asio::co_spawn(
        ex,
        [&, stream = std::move(*accepted)]() mutable -> asio::awaitable<void> {
          error = co_await relay_tunnel_stream(stream, world.local_endpoint().port());
          relay_done = true;
        },
        asio::detached);
    asio::co_spawn(
        ex,
        [&]() -> asio::awaitable<void> {
          co_await opened->write(preamble("{}") + to_game);
          opened->close_write();
        },
        asio::detached);
    at_player = co_await read_all(*opened);
    // The relay is done once the kernel holds the game's bytes; the game reads them later.
    while (!relay_done || !game_done) co_await test::pause(5ms);
  });
  EXPECT_EQ(error, std::nullopt);
  EXPECT_TRUE(at_game == to_game) << at_game.size() << " of " << to_game.size() << " bytes";
  EXPECT_TRUE(at_player == from_game) << at_player.size() << " of " << from_game.size()
                                      << " bytes";
}

// A burst from the player reaches the game whole as soon as the relay has written it: the relay
// lets the kernel gather the pieces of a burst into large segments while the stream holds more,
// and nothing of it waits in the relay's socket once the stream holds no more.
TEST(StreamRelayTest, BurstFromThePlayerIsNotHeldBackInTheRelaysSocket) {
  const std::string burst = pattern(5 * 8192 + 100, 3);
  std::vector<std::size_t> unsent;
  std::size_t at_game = 0;
  std::optional<std::string> error;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    tcp::acceptor world(ex, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const std::uint16_t port = world.local_endpoint().port();
    auto sessions = co_await connect_sessions(ex);
    auto opened = co_await sessions.server->open();
    // The stream stays open while the burst is looked at: its end would flush the socket.
    co_await opened->write(preamble("{}") + burst);
    auto accepted = co_await sessions.host->accept();
    bool relay_done = false;
    asio::co_spawn(
        ex,
        [&, stream = std::move(*accepted)]() mutable -> asio::awaitable<void> {
          error = co_await relay_tunnel_stream(stream, port);
          relay_done = true;
        },
        asio::detached);
    auto game = co_await world.async_accept(asio::use_awaitable);
    // The game reads nothing, so what the relay has written is in the game's socket or still
    // in the relay's; look once all of the burst has been written.
    for (int look = 0; look < 5000; ++look) {
      unsent = fernwick::test::unsent_bytes_of_connections_to(port);
      at_game = game.available();
      if (unsent.size() == 1 && at_game + unsent.front() == burst.size()) break;
      co_await test::pause(1ms);
    }
    opened->close_write();
    std::string got;
    co_await asio::async_read(game, asio::dynamic_buffer(got), asio::as_tuple(asio::use_awaitable));
    game.shutdown(tcp::socket::shutdown_send);
    co_await read_all(*opened);
    while (!relay_done) co_await test::pause(5ms);
    EXPECT_TRUE(got == burst) << got.size() << " of " << burst.size() << " bytes";
  });
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(unsent, std::vector<std::size_t>{0});
  EXPECT_EQ(at_game, burst.size());
}

}  // namespace
}  // namespace fernwick::coop::tunnel
