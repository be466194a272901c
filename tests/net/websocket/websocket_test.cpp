/*
 * Runs the WebSocket client against fake servers and proxies on loopback addresses. A test starts
 * a server, connects either through open(), when only the outcome of connecting matters, or in its
 * own coroutine, when it also exchanges messages, and then compares what the client saw with what
 * the server or proxy recorded. The server side runs independently of the client, so results
 * stored by a connection handler may be read only after wait_until has seen the session finish.
 */
#include "net/websocket/websocket.h"

#include <atomic>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "support/fake_proxy.h"
#include "support/fake_websocket_server.h"
#include "support/run_async.h"
#include "support/test_certificate.h"
#include "support/wait_until.h"

namespace fernwick::net::websocket {
namespace {

namespace asio = boost::asio;
using test::FakeWebSocketPeer;
using test::FakeWebSocketServer;
using test::run_async;

ConnectOptions options_for(std::string url) {
  ConnectOptions options;
  options.url = std::move(url);
  // An upper bound on connecting, so that a stuck handshake ends as a failure instead of hanging
  // the test.
  options.connect_timeout = std::chrono::seconds(20);
  return options;
}

// Connects and lets the connection go again (on its own io_context, before that ends).
std::expected<void, ConnectFailure> open(ConnectOptions options) {
  // The options are passed as a parameter rather than captured, so the coroutine frame owns them
  // for as long as it runs.
  auto connecting = [](ConnectOptions o) -> asio::awaitable<std::expected<void, ConnectFailure>> {
    auto socket = co_await WebSocket::connect(std::move(o));
    if (!socket) co_return std::unexpected(socket.error());
    co_return std::expected<void, ConnectFailure>{};
  };
  return run_async(connecting(std::move(options)));
}

TEST(WebSocket, CarriesTextBinaryPingsAndTheServersCloseCode) {
  FakeWebSocketServer server;
  // This script and the client coroutine below must stay in step: a read here waits for a send
  // there, and the other way round.
  server.on_connection([](FakeWebSocketPeer& peer) {
    auto first = peer.read();
    peer.send_text("echo:" + first.value_or("?"));
    auto second = peer.read();
    peer.send_binary(second.value_or("?"));
    peer.ping("are you there");
    peer.send_text("after ping");
    peer.close(4403, "kicked");
  });
  std::vector<std::string> seen;
  auto run = [&]() -> asio::awaitable<void> {
    auto socket = co_await WebSocket::connect(options_for(server.url("/lobby")));
    EXPECT_TRUE(socket) << socket.error().message;
    // The ASSERT macros expand to a plain `return`, which a coroutine may not contain, so the
    // check is an EXPECT followed by co_return.
    if (!socket) co_return;
    (*socket)->on_control([&](ControlFrame frame, std::string_view payload) {
      // Filtering on pings keeps the exact comparison of `seen` independent of other control
      // frames.
      if (frame == ControlFrame::kPing) seen.push_back("ping:" + std::string(payload));
    });
    EXPECT_EQ(co_await (*socket)->send_text("hello"), std::nullopt);
    auto text = co_await (*socket)->read();
    EXPECT_TRUE(text && text->text && text->data == "echo:hello");
    // The length is given because the data starts with a zero byte, at which the constructor
    // taking only a pointer would stop.
    EXPECT_EQ(co_await (*socket)->send_binary(std::string("\0\x01\xff", 3)), std::nullopt);
    auto binary = co_await (*socket)->read();
    EXPECT_TRUE(binary && !binary->text && binary->data == std::string("\0\x01\xff", 3));
    // The ping was sent before this text, yet read() must not return it as a message; it shows up
    // only in the control callback.
    auto after_ping = co_await (*socket)->read();
    EXPECT_TRUE(after_ping && after_ping->data == "after ping");
    // The server's close arrives as the error of a read, with `closed` set and the peer's code and
    // reason kept.
    auto end = co_await (*socket)->read();
    EXPECT_FALSE(end);
    if (!end) {
      EXPECT_TRUE(end.error().closed);
      EXPECT_EQ(end.error().code, 4403);
      EXPECT_EQ(end.error().reason, "kicked");
    }
  };
  run_async(run());
  EXPECT_EQ(seen, std::vector<std::string>{"ping:are you there"});
  ASSERT_TRUE(test::wait_until([&] { return server.finished_sessions() == 1; }));
}

TEST(WebSocket, AnswersPingsByItselfAndClosesWithItsCode) {
  FakeWebSocketServer server;
  // Written by the server's handler and read by the test body, hence atomic.
  std::atomic<std::size_t> pongs{0};
  std::atomic<int> close_code{0};
  server.on_connection([&](FakeWebSocketPeer& peer) {
    peer.ping("1");
    peer.send_text("go");
    peer.read();  // the client's close
    pongs = peer.pongs();
    close_code = peer.client_close_code().value_or(0);
  });
  auto run = [&]() -> asio::awaitable<void> {
    auto socket = co_await WebSocket::connect(options_for(server.url()));
    if (!socket) co_return;
    // The ping precedes "go" on the wire, so by the time this read returns the client has already
    // come across it. No test code answers it.
    co_await (*socket)->read();
    EXPECT_EQ(co_await (*socket)->close(1000, "bye"), std::nullopt);
  };
  run_async(run());
  // The handler stores both values just before it returns, so they are final only once the session
  // counts as finished.
  ASSERT_TRUE(test::wait_until([&] { return server.finished_sessions() == 1; }));
  EXPECT_EQ(pongs, 1u);
  EXPECT_EQ(close_code, 1000);
}

TEST(WebSocket, SendsItsHeadersToTheMappedAddress) {
  FakeWebSocketServer server;
  auto options = options_for("wss://api.fernwick.app/api/v1/core/connect?x=1");
  // Maps the public origin to the local server. Only the origin is replaced: the path and query of
  // the URL must arrive unchanged.
  auto map = http::HostMap::parse("wss://api.fernwick.app=" + server.url(""));
  ASSERT_TRUE(map) << map.error();
  options.host_map = std::make_shared<const http::HostMap>(*map);
  options.headers = {{"X-Launcher-HWID", "abc123"}};
  auto socket = open(options);
  ASSERT_TRUE(socket) << socket.error().message;
  auto upgrades = server.upgrades();
  ASSERT_EQ(upgrades.size(), 1u);
  EXPECT_EQ(upgrades[0].target, "/api/v1/core/connect?x=1");
  EXPECT_EQ(upgrades[0].header("X-Launcher-HWID"), "abc123");
  // The Host header follows the address actually dialled, not the one in the URL.
  EXPECT_EQ(upgrades[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(WebSocket, TellsARefusedUpgradeFromAnUnreachableServer) {
  FakeWebSocketServer refusing({.refuse_status = 403});
  auto refused = open(options_for(refusing.url()));
  ASSERT_FALSE(refused);
  // The server was reached and answered, so the failure belongs to the upgrade stage and carries
  // the HTTP status.
  EXPECT_EQ(refused.error().stage, ConnectFailure::Stage::kUpgrade);
  EXPECT_EQ(refused.error().status, 403u);
  EXPECT_EQ(refused.error().message,
            "The WebSocket handshake was declined by the remote peer (HTTP 403)");

  // Kept as a string because the port appears both in the URL and in the expected message.
  const auto port = std::to_string(test::refused_port());
  auto unreachable = open(options_for("ws://127.0.0.1:" + port + "/"));
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().stage, ConnectFailure::Stage::kConnect);
  EXPECT_EQ(unreachable.error().message,
            "failed to connect to 127.0.0.1:" + port + ": Connection refused");
}

TEST(WebSocket, ChecksTheCertificateAndItsHostNameAndSendsTheName) {
  const auto localhost = test::make_test_certificate({"localhost"});
  FakeWebSocketServer server({.address = "127.0.0.1", .tls = localhost});
  const std::string url = "wss://localhost:" + std::to_string(server.port()) + "/";

  auto trusted = options_for(url);
  // Trust is given through these options alone. The second attempt below dials the same URL
  // without them and must fail, so trust must not carry over between connections.
  trusted.extra_trusted_pem = {localhost.certificate_pem};
  auto socket = open(trusted);
  ASSERT_TRUE(socket) << socket.error().message;
  ASSERT_EQ(server.upgrades().size(), 1u);
  // The name sent in the TLS handshake, which lets a server choose its certificate.
  EXPECT_EQ(server.upgrades()[0].server_name, "localhost");

  auto untrusted = open(options_for(url));
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().stage, ConnectFailure::Stage::kConnect);
  EXPECT_EQ(untrusted.error().message,
            "TLS handshake failed: certificate verify failed (SSL routines)");

  // Trusted, but issued to another name than the one dialled.
  auto by_address = options_for("wss://127.0.0.1:" + std::to_string(server.port()) + "/");
  by_address.extra_trusted_pem = {localhost.certificate_pem};
  auto wrong_name = open(by_address);
  ASSERT_FALSE(wrong_name);
  // The text is the same as for an untrusted certificate, so the message does not tell the two
  // causes apart.
  EXPECT_EQ(wrong_name.error().message,
            "TLS handshake failed: certificate verify failed (SSL routines)");
  // Still the one upgrade from the first connection: both failures must end before a request is
  // sent.
  EXPECT_EQ(server.upgrades().size(), 1u);
}

TEST(WebSocket, GoesThroughTheConfiguredProxy) {
  // The server sits on 127.0.0.2 so that it is not among the addresses that bypass the proxy.
  FakeWebSocketServer server({.address = "127.0.0.2"});
  test::FakeProxy proxy;
  proxy.require_credentials("user", "secret");
  // The order matters, as the records below are matched to the kinds by index.
  for (const char* kind : {"http", "socks5", "socks5h"}) {
    auto options = options_for(server.url("/via"));
    options.proxy.proxy_type = kind;
    options.proxy.ip = "127.0.0.1";
    options.proxy.port = proxy.port();
    options.proxy.login = "user";
    options.proxy.password = "secret";
    auto socket = open(options);
    ASSERT_TRUE(socket) << kind << ": " << socket.error().message;
  }
  const auto records = proxy.records();
  ASSERT_EQ(records.size(), 3u);
  const std::string target = "127.0.0.2:" + std::to_string(server.port());
  EXPECT_EQ(records[0].kind, test::ProxyRecord::Kind::Connect);
  EXPECT_EQ(records[0].target, target);
  EXPECT_EQ(records[0].authorization, test::FakeProxy::basic_credentials("user", "secret"));
  EXPECT_EQ(records[1].kind, test::ProxyRecord::Kind::Socks5);
  // The target is an IP literal, so there is no name to resolve and socks5 and socks5h record the
  // same text.
  EXPECT_EQ(records[1].target, target);
  EXPECT_EQ(records[1].user, "user");
  EXPECT_EQ(records[2].target, target);
  EXPECT_EQ(server.upgrades().size(), 3u);
}

TEST(WebSocket, AProxyThatRefusesIsAConnectFailure) {
  FakeWebSocketServer server({.address = "127.0.0.2"});
  test::FakeProxy proxy;
  proxy.require_credentials("user", "secret");
  auto options = options_for(server.url());
  options.proxy.proxy_type = "http";
  options.proxy.ip = "127.0.0.1";
  options.proxy.port = proxy.port();
  // No login is set although the proxy demands one, which leads to the 407 below.
  auto socket = open(options);
  ASSERT_FALSE(socket);
  // The 407 comes from the proxy, not the server, so this counts as a connect failure despite
  // having an HTTP status.
  EXPECT_EQ(socket.error().stage, ConnectFailure::Stage::kConnect);
  EXPECT_EQ(socket.error().message, "proxy refused the tunnel to 127.0.0.2:" +
                                        std::to_string(server.port()) + " (HTTP 407)");
  EXPECT_TRUE(server.upgrades().empty());
}

TEST(WebSocket, AbortEndsAPendingRead) {
  FakeWebSocketServer server;  // never sends anything
  // Declared before `socket` and therefore destroyed after it, so the connection is released while
  // its io_context still exists.
  asio::io_context io;
  std::shared_ptr<WebSocket> socket;
  std::atomic<bool> opened_flag{false};
  auto reading = asio::co_spawn(
      io,
      [&]() -> asio::awaitable<std::expected<Message, StreamEnd>> {
        auto opened = co_await WebSocket::connect(options_for(server.url()));
        if (!opened) co_return std::unexpected(StreamEnd{false, 0, {}, opened.error().message});
        socket = *opened;
        // Set after `socket` is assigned: once the test thread sees true, it may use the pointer.
        opened_flag = true;
        co_return co_await socket->read();
      },
      asio::use_future);
  std::thread runner([&] { io.run(); });
  ASSERT_TRUE(test::wait_until([&] { return opened_flag.load(); }));
  // Posted so that abort() runs on the thread that runs the read. As that is the only thread in
  // `io`, the abort cannot start until the coroutine has suspended in read().
  asio::post(io, [&] { socket->abort(); });
  // Blocks until the read has ended. After that `io` runs out of work, run() returns and the
  // thread can be joined.
  auto end = reading.get();
  runner.join();
  ASSERT_FALSE(end);
  // False because the stream was ended locally, without a close from the peer.
  EXPECT_FALSE(end.error().closed);
}

}  // namespace
}  // namespace fernwick::net::websocket
