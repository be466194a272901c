// The tunnel against Yamux implementations that are not ours: hashicorp/yamux behind a gorilla
// websocket tunnel server (Go), and @chainsafe/libp2p-yamux (Node) for a server that closes its
// sending side first. Both are installed by scripts/deps.sh; without them the tests skip.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "coop/tunnel/stream_relay.h"
#include "coop/tunnel/tunnel_session.h"
#include "net/yamux/session.h"
#include "net/yamux/tcp_transport.h"
#include "support/peer_process.h"
#include "tunnel_test_support.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using fernwick::test::PeerProcess;
using test::connected;
using test::failed;

// Both paths come in as compile definitions, so the build decides where the peers are looked for;
// each test checks at run time that its peer is there.
const std::filesystem::path kGoPeer = FERNWICK_GO_TUNNEL_PEER;
const std::filesystem::path kNodePeer = FERNWICK_NODE_YAMUX_PEER;

TEST(TunnelInteropTest, HashicorpTunnelServerReachesTheLanWorldThroughOurTunnel) {
  if (!std::filesystem::exists(kGoPeer)) {
    GTEST_SKIP() << "the Go tunnel peer is not built: it needs golang-go, "
                    "golang-github-hashicorp-yamux-dev and golang-github-gorilla-websocket-dev "
                    "(scripts/deps.sh installs them)";
  }
  for (std::string mode : {"check", "hold"}) {
    SCOPED_TRACE(mode);
    // Each mode gets a new peer process, because the peer reports one result and exits.
    PeerProcess peer(
        {kGoPeer.string(), "-role", "server", "-mode", mode, "-streams", "8", "-size", "1048576"});
    // The peer announces the port it listens on, so this line has to be read before the host map
    // below can be built.
    auto port = peer.read_until("LISTENING ");
    ASSERT_TRUE(port.has_value());
    TunnelOptions options;
    // The target keeps the real wss address, since a plain ws address would be refused before any
    // connection; the map then leads the connection to the local peer.
    options.host_map = std::make_shared<net::http::HostMap>(
        net::http::HostMap::parse("wss://api.fernwick.app=ws://127.0.0.1:" + *port).value());
    auto lobby = std::make_shared<test::RecordingLobby>();
    test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      test::LanEchoServer lan(ex);
      TunnelTarget target{"wss://api.fernwick.app/api/v1/coop/tunnel", "abcdefghij12",
                          "host-secret", lan.port()};
      co_await run_tunnel_session(target, lobby, options);
      lan.stop();
    });
    auto result = peer.read_until("RESULT ");
    // The peer's own verdict counts as well as its exit code. Only the start of the text is
    // compared, so details may follow the ok.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->rfind("ok", 0), 0u) << *result;
    EXPECT_EQ(peer.wait(), 0);
    // The connected state with 0 comes first, then the peer's report of one player. The
    // session_closed at the end is final, so no reconnecting state appears.
    EXPECT_EQ(lobby->states(),
              (std::vector<TunnelState>{connected(0), connected(1), failed("session_closed")}));
  }
}

TEST(TunnelInteropTest, Libp2pServerThatClosesItsSideFirstStillGetsTheWholeEcho) {
  // Looks for the installed package and not just for the script, which could not load the library
  // without it.
  if (!std::filesystem::exists(kNodePeer / "node_modules/@chainsafe/libp2p-yamux/package.json")) {
    GTEST_SKIP() << "@chainsafe/libp2p-yamux is not installed in " << kNodePeer
                 << " (scripts/deps.sh installs it)";
  }
  // The two numbers are the streams and the bytes, which come back in the result line as streams=4
  // and bytes=300000.
  PeerProcess peer(
      {"/usr/bin/env", "node", (kNodePeer / "yamux_server.mjs").string(), "4", "300000"});
  auto port = peer.read_until("LISTENING ");
  ASSERT_TRUE(port.has_value());
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    test::LanEchoServer lan(ex);
    tcp::socket socket(ex);
    co_await socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(),
                                                static_cast<std::uint16_t>(std::stoi(*port))),
                                  asio::use_awaitable);
    // Without a config the session takes the client role, which the host has in a tunnel; the peer
    // is the server and opens the streams.
    net::yamux::Session session(ex, net::yamux::make_tcp_transport(std::move(socket)));
    // accept() gives no stream once the session has ended, and that is the way out of the loop.
    for (;;) {
      auto stream = co_await session.accept();
      if (!stream) break;
      // Each relay runs detached, so the next stream is accepted while earlier ones are still
      // echoing. The stream is moved in, because the relay outlives this turn of the loop.
      asio::co_spawn(ex, forward_tunnel_stream(std::move(*stream), lan.port()), asio::detached);
    }
    lan.stop();
  });
  auto result = peer.read_until("RESULT ");
  ASSERT_TRUE(result.has_value());
  // The whole line is compared, so a single echo cut short after the server closed its side fails
  // the test.
  EXPECT_EQ(*result, "ok streams=4 bytes=300000");
  EXPECT_EQ(peer.wait(), 0);
}

}  // namespace
}  // namespace fernwick::coop::tunnel
