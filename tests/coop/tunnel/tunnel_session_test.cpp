/*
 * Runs whole tunnel sessions against a fake tunnel server whose script plays the other end: it
 * reads the authentication text, answers it, and then sends control frames, opens player streams
 * or misbehaves. The session reports its states to a RecordingLobby and its troubles to the log,
 * and the tests compare both, mostly as complete lists, so an extra state or warning fails them
 * too. A session ends for good on session_closed, on a refused address, on cancellation or once
 * still_wanted answers false; otherwise it reconnects. Tests that expect a failed attempt
 * therefore set still_wanted, or the session would go on.
 */
#include "coop/tunnel/tunnel_session.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "net/yamux/frame.h"
#include "support/fakes/fake_tunnel_server.h"
#include "support/log_capture.h"
#include "support/own_sockets.h"
#include "tunnel_test_support.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;
using fernwick::test::FakeTunnelServer;
using fernwick::test::LogCapture;
using fernwick::test::TunnelPeer;
using test::connected;
using test::failed;
using test::preamble;
using test::RecordingLobby;
using namespace std::chrono_literals;

constexpr std::string_view kAuthOk = R"({"type":"auth_ok"})";

/// What the scripts of the fake tunnel server saw, read by the test's thread.
struct ServerLog {
  // Guards both vectors, as the scripts add to them on another thread than the one that compares
  // them.
  std::mutex mutex;
  std::vector<std::string> auth_texts;
  std::vector<std::string> echoes;

  void add_auth(std::string text) {
    std::lock_guard lock(mutex);
    auth_texts.push_back(std::move(text));
  }
  void add_echo(std::string text) {
    std::lock_guard lock(mutex);
    echoes.push_back(std::move(text));
  }
};

// The session id and token are the ones the expected authentication text spells out. Tests that
// open no player stream pass port 1, as nothing dials it.
TunnelTarget target_for(std::uint16_t lan_port) {
  return {"wss://api.fernwick.app/api/v1/coop/tunnel", "abcdefghij12", "host-secret", lan_port};
}

// The map leads the service's wss address to the fake server, so targets can keep the address that
// the URL check accepts. The scale of 0.01 keeps the waits between attempts short for tests that
// reconnect.
TunnelOptions options_for(const FakeTunnelServer& server) {
  TunnelOptions options;
  options.host_map = std::make_shared<net::http::HostMap>(
      net::http::HostMap::parse("wss://api.fernwick.app=" + server.url("")).value());
  options.backoff_scale = 0.01;
  return options;
}

// Keeps the order of the log and drops other targets, so that tests can compare the complete list
// without tripping over unrelated warnings.
std::vector<std::string> warnings(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& record : log.records()) {
    if (record.target == "Fernwick::coop::tunnel" && record.level == "warning") {
      out.push_back(record.text);
    }
  }
  return out;
}

// Looks at every level, unlike warnings(), and wants the whole text to match.
bool logged(const LogCapture& log, std::string_view text) {
  for (const auto& record : log.records()) {
    if (record.target == "Fernwick::coop::tunnel" && record.text == text) return true;
  }
  return false;
}

/// Runs one tunnel session to its end, a LAN echo server standing for the host's game; answers
/// how many connections the LAN server took.
std::size_t run_session_beside_lan_echo(const FakeTunnelServer& server,
                                        const std::shared_ptr<RecordingLobby>& lobby) {
  std::size_t lan_connections = 0;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    test::LanEchoServer lan(ex);
    co_await run_tunnel_session(target_for(lan.port()), lobby, options_for(server));
    // The count is copied out before the LAN server goes out of scope with the coroutine.
    lan_connections = lan.connections();
    lan.stop();
  });
  return lan_connections;
}

TEST(TunnelSessionTest, RelaysPlayerStreamsToTheLanWorldUntilTheServerClosesTheSession) {
  LogCapture log;
  ServerLog seen;
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    // A connection that ends without a text is recorded as a marker, so it shows up as a mismatch
    // in the comparison below.
    seen.add_auth((co_await peer.read_text()).value_or("<none>"));
    co_await peer.send_text(std::string(kAuthOk));
    co_await peer.send_text(R"({"type":"players","count":3})");
    // One stream after the other: each is written, closed for writing and read to its end before
    // the next opens, so the echoes are recorded in the order of i.
    for (int i = 0; i < 3; ++i) {
      auto stream = co_await peer.yamux().open();
      co_await stream->write(preamble(R"({"peer_ip":"198.51.100.7"})") + "player " +
                             std::to_string(i) + std::string(100000, 'x'));
      // Ends the player's side, which lets the echo finish and read_all below see the end of the
      // stream.
      stream->close_write();
      seen.add_echo(co_await test::read_all(*stream));
    }
    // Neither an unknown type nor a count that does not parse may end the session: the
    // session_closed after them must still be read.
    co_await peer.send_text(R"({"type":"surprise"})");
    co_await peer.send_text(R"({"type":"players","count":-2})");
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  EXPECT_EQ(run_session_beside_lan_echo(server, lobby), 3u);

  // The 3 comes from the players frame. The frame with -2 leaves no state behind, only a warning.
  EXPECT_EQ(lobby->states(),
            (std::vector<TunnelState>{connected(0), connected(3), failed("session_closed")}));
  EXPECT_EQ(server.connections(), 1u);
  // session_closed is final, so the session does not even ask whether the tunnel is still wanted.
  EXPECT_EQ(lobby->still_wanted_calls(), 0u);
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.auth_texts,
            (std::vector<std::string>{
                R"({"host_token":"host-secret","session_id":"abcdefghij12","type":"auth"})"}));
  ASSERT_EQ(seen.echoes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen.echoes[i], "player " + std::to_string(i) + std::string(100000, 'x'));
  }
  EXPECT_TRUE(logged(log, "coop: tunnel authenticated, session up"));
  EXPECT_TRUE(logged(log, "coop: session closed by server, not reconnecting"));
  auto warned = warnings(log);
  // The two odd frames come first, in the order they were sent, and then the end of the
  // connection, which is logged as a warning even when the server closes the session properly.
  ASSERT_EQ(warned.size(), 3u);
  EXPECT_EQ(warned[0], "coop: unknown control frame type: surprise");
  EXPECT_EQ(warned[1].rfind("coop: unparseable control frame: ", 0), 0u);
  EXPECT_EQ(warned[2], "coop: tunnel connection ended: tunnel closed by server");
}

// Small messages go out at once on both of the host's connections: with Nagle's algorithm a
// player's keystroke, or the tail of a larger message, waited for the acknowledgement of what
// went before, up to the peer's delayed ACK.
TEST(TunnelSessionTest, TunnelAndLanConnectionsSendWithoutWaitingForAcknowledgements) {
  // Set in the test's coroutine once the LAN server listens and read by the server's script, hence
  // atomic.
  std::atomic<std::uint16_t> lan_port{0};
  std::mutex mutex;
  std::vector<bool> tunnel_no_delay;
  std::vector<bool> lan_no_delay;
  std::string echoed;
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    auto stream = co_await peer.yamux().open();
    co_await stream->write(preamble("{}") + "move");
    // The echo has come back, so the relay's LAN connection is up.
    std::string got(4, '\0');
    std::size_t filled = 0;
    // Reads just the four echoed bytes, because the stream is still open and read_all would wait
    // for its end. An error or an early end leaves the text short, which the comparison with
    // "move" reports.
    while (filled < got.size()) {
      auto n = co_await stream->read_some(std::span(got).subspan(filled));
      if (!n || *n == 0) break;
      filled += *n;
    }
    {
      std::lock_guard lock(mutex);
      echoed = got.substr(0, filled);
      // Both socket options are looked up while the stream is open; after its end the relay's LAN
      // connection could be gone and the list empty.
      tunnel_no_delay = fernwick::test::no_delay_of_connections_to(server.port());
      lan_no_delay = fernwick::test::no_delay_of_connections_to(lan_port);
    }
    stream->close_write();
    co_await test::read_all(*stream);
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    test::LanEchoServer lan(ex);
    lan_port = lan.port();
    co_await run_tunnel_session(target_for(lan.port()), lobby, options_for(server));
    lan.stop();
  });
  std::lock_guard lock(mutex);
  EXPECT_EQ(echoed, "move");
  // A list with one element also shows that there was exactly one such connection.
  EXPECT_EQ(tunnel_no_delay, std::vector<bool>{true});
  EXPECT_EQ(lan_no_delay, std::vector<bool>{true});
}

// The host grants each stream the protocol's 256 KiB and no more, so a tunnel server cannot
// park megabytes in the host ahead of what comes back: one that sends past the window before
// the host has granted more has broken the protocol, and the attempt ends.
TEST(TunnelSessionTest, ServerSendingPastTheProtocolsWindowEndsTheAttempt) {
  using net::yamux::FrameType;
  LogCapture log;
  FakeTunnelServer server([](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    // One message: the host takes the frames in one go. Its relay reads at most the preamble
    // (a length of 4096 and a body that is no JSON), far from the half window after which it
    // would grant more.
    std::string frames;
    // The frames are built by hand, since a proper Yamux session would not send past its window.
    // The SYN opens stream 2, an even number as Yamux asks of streams the server opens.
    net::yamux::append_header(frames, {FrameType::kWindowUpdate, net::yamux::flag::kSyn, 2, 0});
    std::string window = preamble(std::string(4096, 'x'));
    // Filled up to the initial window of 256 KiB, 262144 bytes, so this first data frame uses all
    // of it and leaves 0.
    window.resize(net::yamux::kInitialStreamWindow, 'y');
    net::yamux::append_header(
        frames, {FrameType::kData, 0, 2, static_cast<std::uint32_t>(window.size())});
    frames += window;
    // One byte more on the same stream, which gives the "1 bytes beyond" and "0 left" of the
    // expected warning.
    net::yamux::append_header(frames, {FrameType::kData, 0, 2, 1});
    frames += 'z';
    co_await peer.send_binary(frames);
    // Were the attempt still alive to read this, a failed state with session_closed would follow
    // connected(0) below.
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  // Ends the session after this attempt, before a reconnecting state is recorded.
  lobby->still_wanted = [] { return false; };
  run_session_beside_lan_echo(server, lobby);
  EXPECT_EQ(lobby->states(), std::vector<TunnelState>{connected(0)});
  const auto warned = warnings(log);
  // Counted and not compared as a whole list, because the relay may also warn about the preamble
  // that is no JSON.
  EXPECT_EQ(std::ranges::count(warned, "coop: tunnel connection ended: yamux: stream 2 sent 1 "
                                       "bytes beyond its receive window (0 left)"),
            1)
      << ::testing::PrintToString(warned);
}

// However much a relay has to send at once, the tunnel server gets it in data frames of at
// most 16 KiB.
TEST(TunnelSessionTest, DataFramesToTheServerCarryAtMostSixteenKiB) {
  using net::yamux::FrameType;
  // 200 KiB is 204800 bytes, and with the short preamble still below the window of 262144. The
  // script can therefore send it in one frame and take the echo back without granting any window
  // itself.
  constexpr std::size_t kSent = 200 * 1024;  // within the stream's first window both ways
  std::size_t echoed = 0;
  std::uint32_t largest = 0;
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    const std::string data = preamble("{}") + std::string(kSent, 'p');
    // Raw frames again, this time because the test measures the frames themselves, which a Yamux
    // session on this side would hide.
    std::string frames;
    net::yamux::append_header(frames, {FrameType::kWindowUpdate, net::yamux::flag::kSyn, 2, 0});
    net::yamux::append_header(frames,
                              {FrameType::kData, 0, 2, static_cast<std::uint32_t>(data.size())});
    frames += data;
    co_await peer.send_binary(frames);
    // Holds what has arrived but is not yet a whole frame, so messages need not line up with
    // frames.
    std::string pending;
    while (echoed < kSent) {
      auto message = co_await peer.read_binary();
      if (!message) break;
      pending += *message;
      while (pending.size() >= net::yamux::kHeaderSize) {
        const auto header = net::yamux::parse_header(pending);
        if (!header) co_return;
        // Only data frames are followed by as many bytes as their length field says. In the
        // others, a window update for instance, the field is a plain number, and skipping that
        // many bytes would lose the place in the stream.
        const std::size_t payload = header->type == FrameType::kData ? header->length : 0;
        // The rest of the frame comes with a later message; the header stays in pending and is
        // parsed again then.
        if (pending.size() < net::yamux::kHeaderSize + payload) break;
        if (header->type == FrameType::kData && header->stream_id == 2) {
          largest = std::max(largest, header->length);
          echoed += payload;
        }
        pending.erase(0, net::yamux::kHeaderSize + payload);
      }
    }
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  run_session_beside_lan_echo(server, lobby);
  // All bytes must have come back, so that the size check covers the complete echo.
  EXPECT_EQ(echoed, kSent);
  // Without this the upper bound would also hold if no data frame had come. At 16384 bytes a
  // frame, the 204800 bytes need at least 13 of them.
  EXPECT_GT(largest, 0u);
  EXPECT_LE(largest, 16u * 1024);
}

TEST(TunnelSessionTest, RelaysOnTheLaunchersRuntimeWithItsSeveralThreads) {
  std::atomic<int> echoed_right{0};
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    std::vector<net::yamux::Stream> streams;
    // All 16 streams are opened and written before the first is read, so their relays overlap.
    // Each sends 200000 bytes, which with the preamble fits its first window of 262144.
    for (int i = 0; i < 16; ++i) {
      auto stream = co_await peer.yamux().open();
      co_await stream->write(preamble("{}") + std::string(200000, static_cast<char>('a' + i)));
      stream->close_write();
      streams.push_back(std::move(*stream));
    }
    for (int i = 0; i < 16; ++i) {
      // Each stream has its own letter, so bytes that ended up in another stream are noticed and
      // not just lost ones.
      if (co_await test::read_all(streams[i]) == std::string(200000, static_cast<char>('a' + i))) {
        ++echoed_right;
      }
    }
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  Runtime runtime(4);
  // Four threads instead of the executor that the other tests get from run_until_done, so the
  // relays can really run side by side.
  runtime.block_on([&]() -> asio::awaitable<void> {
    test::LanEchoServer lan(co_await asio::this_coro::executor);
    co_await run_tunnel_session(target_for(lan.port()), lobby, options_for(server));
    lan.stop();
  }());
  EXPECT_EQ(echoed_right, 16);
  EXPECT_EQ(lobby->states(), (std::vector<TunnelState>{connected(0), failed("session_closed")}));
}

// The first count takes 150 ms to record while the second is already on its way. If each frame
// were recorded on its own, 2 would overtake 5 and the lobby would be left with the older count.
TEST(TunnelSessionTest, PlayerCountsAreRecordedInTheOrderTheyCame) {
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    peer.yamux();
    co_await peer.send_text(R"({"type":"players","count":5})");
    co_await peer.send_text(R"({"type":"players","count":2})");
    // A players frame without a count is valid and records nothing, so it adds no state to the
    // list below.
    co_await peer.send_text(R"({"type":"players"})");
    // Longer than the 150 ms that recording the first count takes, so both counts can be recorded
    // before the session is closed.
    co_await test::pause(300ms);
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  // Recording the first count is slow, as when the co-op state is busy.
  lobby->delay = [](const TunnelState& state) { return state == connected(5) ? 150ms : 0ms; };
  test::run_until_done([&](asio::any_io_executor) -> asio::awaitable<void> {
    co_await run_tunnel_session(target_for(1), lobby, options_for(server));
  });
  EXPECT_EQ(lobby->states(), (std::vector<TunnelState>{connected(0), connected(5), connected(2),
                                                       failed("session_closed")}));
}

TEST(TunnelSessionTest, ReconnectsAfterADropWhileTheTunnelIsWanted) {
  std::atomic<int> attempt{0};
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    // The first connection is cut right after the authentication, the second runs to a proper end.
    // The counter is shared by both runs of the script.
    if (attempt++ == 0) {
      peer.drop();
      co_return;
    }
    peer.yamux();
    co_await peer.send_text(R"({"type":"session_closed"})");
    co_await peer.read_text();
  });
  LogCapture log;
  auto lobby = std::make_shared<RecordingLobby>();
  test::run_until_done([&](asio::any_io_executor) -> asio::awaitable<void> {
    co_await run_tunnel_session(target_for(1), lobby, options_for(server));
  });
  // The drop and the session_closed end the connection with the same text; only the states tell
  // them apart.
  EXPECT_EQ(warnings(log),
            (std::vector<std::string>{"coop: tunnel connection ended: tunnel closed by server",
                                      "coop: tunnel connection ended: tunnel closed by server"}));
  // The second connected(0) shows that the new attempt authenticates afresh and starts again from
  // no players.
  EXPECT_EQ(lobby->states(), (std::vector<TunnelState>{connected(0), failed("reconnecting"),
                                                       connected(0), failed("session_closed")}));
  EXPECT_EQ(server.connections(), 2u);
  // Both calls belong to the one drop, since session_closed does not ask. A tunnel that stops
  // being wanted during the wait for the next attempt is thus noticed as well.
  EXPECT_EQ(lobby->still_wanted_calls(), 2u);
}

TEST(TunnelSessionTest, EndsWithoutTouchingTheStateOnceTheTunnelIsNoLongerWanted) {
  enum class Reply : std::uint8_t { kText, kBinary, kClose, kDrop };
  struct Case {
    std::string name;
    Reply reply;
    std::string text;
    std::string ended;
  };
  // The reason in a refusal is its message, or else its type. In the third case the column is
  // where the object ends: {"message":"hi"} is 16 characters long.
  const std::vector<Case> cases = {
      {"refused with a message", Reply::kText, R"({"type":"auth_failed","message":"bad token"})",
       "auth rejected: bad token"},
      {"refused without a message", Reply::kText, R"({"type":"nope"})", "auth rejected: nope"},
      {"reply without type", Reply::kText, R"({"message":"hi"})",
       "auth reply parse: missing field `type` at line 1 column 16"},
      {"binary reply", Reply::kBinary, "auth_ok", "unexpected non-text auth reply"},
      {"close instead of a reply", Reply::kClose, "", "unexpected non-text auth reply"},
      {"connection cut before the reply", Reply::kDrop, "", "connection closed during auth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    FakeTunnelServer server([&c](TunnelPeer& peer) -> asio::awaitable<void> {
      // The authentication is read first, so each case fails on the reply and not earlier.
      co_await peer.read_text();
      switch (c.reply) {
        case Reply::kText: co_await peer.send_text(c.text); break;
        case Reply::kBinary: co_await peer.send_binary(c.text); break;
        case Reply::kClose: co_await peer.close(1000); co_return;
        case Reply::kDrop: peer.drop(); co_return;
      }
      co_await peer.read_text();
    });
    auto lobby = std::make_shared<RecordingLobby>();
    // With this answer the session stops after its first attempt, and the state then belongs to
    // whoever ended the tunnel, so it must not be overwritten.
    lobby->still_wanted = [] { return false; };
    test::run_until_done([&](asio::any_io_executor) -> asio::awaitable<void> {
      co_await run_tunnel_session(target_for(1), lobby, options_for(server));
    });
    // No connected state, as the authentication failed, and no failed state either; the reason is
    // found in the log alone.
    EXPECT_EQ(lobby->states(), std::vector<TunnelState>{});
    EXPECT_EQ(warnings(log), std::vector<std::string>{"coop: tunnel connection ended: " + c.ended});
  }
}

TEST(TunnelSessionTest, SilentServerIsGivenUpAfterTheIdleLimit) {
  LogCapture log;
  FakeTunnelServer server([](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    // Reads nothing more, so the client's pings go unanswered.
    co_await test::pause(4000ms);
  });
  auto lobby = std::make_shared<RecordingLobby>();
  // One attempt is enough here; a second would wait for the idle limit again.
  lobby->still_wanted = [] { return false; };
  auto options = options_for(server);
  // Pings go out every 100 ms and may go unanswered for 1 s. The script stays silent for 4 s, so
  // it is the client that gives up first.
  options.keep_alive = {.period = 100ms, .idle_limit = 1s};
  test::run_until_done([&](asio::any_io_executor) -> asio::awaitable<void> {
    co_await run_tunnel_session(target_for(1), lobby, options);
  });
  EXPECT_EQ(lobby->states(), std::vector<TunnelState>{connected(0)});
  EXPECT_EQ(warnings(log), std::vector<std::string>{
                               "coop: tunnel connection ended: yamux: no data from tunnel server "
                               "for 1s"});
}

// The server's answer to the authentication has a time limit that its pings do not extend.
TEST(TunnelSessionTest, ServerThatOnlyPingsInsteadOfAnsweringTheAuthIsGivenUp) {
  LogCapture log;
  // Set by the client's side and read by the server's script, which has no other sign that it may
  // stop pinging.
  std::atomic<bool> client_gone{false};
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    while (!client_gone) {
      co_await peer.ping();
      co_await test::pause(20ms);
    }
  });
  auto lobby = std::make_shared<RecordingLobby>();
  // Asked once the attempt is over, which makes it the moment to release the script from its loop
  // as well as the way to prevent another attempt.
  lobby->still_wanted = [&] {
    client_gone = true;
    return false;
  };
  auto options = options_for(server);
  // With a ping about every 20 ms, some 15 arrive within the limit. If one of them restarted the
  // clock, the attempt would go on until the 20 s of the test run out.
  options.auth_timeout = 300ms;
  test::run_until_done(
      [&](asio::any_io_executor) -> asio::awaitable<void> {
        co_await run_tunnel_session(target_for(1), lobby, options);
      },
      20s);
  EXPECT_EQ(lobby->states(), std::vector<TunnelState>{});
  EXPECT_EQ(warnings(log),
            std::vector<std::string>{
                "coop: tunnel connection ended: auth reply: no answer within 300ms"});
}

// A server that floods Yamux pings while reading nothing would make their answers pile up
// without end: past the bound the attempt ends and the tunnel reconnects.
TEST(TunnelSessionTest, ServerThatPingsWithoutReadingEndsTheAttemptOnceAnswersPileUp) {
  LogCapture log;
  FakeTunnelServer server([](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    std::string pings;
    // A Yamux header has 12 bytes and a ping is nothing else, so each message holds 4096 * 12 =
    // 49152 bytes, or 48 KiB; 2048 such messages make the 96 MiB.
    for (std::uint32_t i = 0; i < 4096; ++i) {
      net::yamux::append_header(pings,
                                {net::yamux::FrameType::kPing, net::yamux::flag::kSyn, 0, i});
    }
    // 96 MiB of pings at most, and never a read.
    for (int sent = 0; sent < 2048; ++sent) co_await peer.send_binary(pings);
  });
  auto lobby = std::make_shared<RecordingLobby>();
  int asked = 0;
  // True for the first question and false from then on: the first answer lets the reconnecting
  // state be recorded, the second ends the session before it connects again.
  lobby->still_wanted = [&] { return ++asked == 1; };
  test::run_until_done(
      [&](asio::any_io_executor) -> asio::awaitable<void> {
        co_await run_tunnel_session(target_for(1), lobby, options_for(server));
      },
      60s);
  EXPECT_EQ(lobby->states(), (std::vector<TunnelState>{connected(0), failed("reconnecting")}));
  // Only the first warning is looked at, and only its start, because the amount that piled up
  // depends on timing.
  const auto ended = warnings(log);
  ASSERT_FALSE(ended.empty());
  EXPECT_TRUE(ended.front().starts_with(
      "coop: tunnel connection ended: yamux: the peer takes nothing while "))
      << ended.front();
}

TEST(TunnelSessionTest, TokenIsNeverSentToAnAddressOtherThanTheCoopServiceOverTls) {
  for (std::string url :
       {"ws://evil.example/", "wss://evil.example/t", "ws://api.fernwick.app/t"}) {
    SCOPED_TRACE(url);
    FakeTunnelServer server([](TunnelPeer& peer) -> asio::awaitable<void> {
      co_await peer.read_text();
      co_await peer.send_text(std::string(kAuthOk));
    });
    auto options = options_for(server);
    // All three addresses lead to the fake server, so a client that dialled one of them would be
    // counted. No connection then means that the URL was refused, not that the host could not be
    // reached.
    options.host_map = std::make_shared<net::http::HostMap>(
        net::http::HostMap::parse("ws://evil.example=" + server.url("") + ";wss://evil.example=" +
                                  server.url("") + ";ws://api.fernwick.app=" + server.url(""))
            .value());
    auto lobby = std::make_shared<RecordingLobby>();
    auto target = target_for(1);
    target.tunnel_control_url = url;
    test::run_until_done([&](asio::any_io_executor) -> asio::awaitable<void> {
      co_await run_tunnel_session(target, lobby, options);
    });
    EXPECT_EQ(server.connections(), 0u);
    // The refusal is recorded as the only state and is final: still_wanted is left as it is, and
    // the session ends all the same.
    EXPECT_EQ(lobby->states(), std::vector<TunnelState>{failed("tunnel_url_refused")});
  }
}

TEST(TunnelSessionTest, CancelledTaskEndsAtOnceAndItsStreamsEnd) {
  std::atomic<bool> stream_ended{false};
  FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    co_await peer.send_text(std::string(kAuthOk));
    auto stream = co_await peer.yamux().open();
    // The player's side is not closed, so the echo alone does not end the stream and read_all
    // returns only when the host lets go of it.
    co_await stream->write(preamble("{}") + "still playing");
    co_await test::read_all(*stream);
    stream_ended = true;
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  bool task_ended = false;
  test::run_until_done([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    test::LanEchoServer lan(ex);
    asio::cancellation_signal cancel;
    // The cancellation slot is bound to the completion handler, which is how the signal reaches
    // the session. The handler runs after the cancelled coroutine has ended and records that.
    asio::co_spawn(ex, run_tunnel_session(target_for(lan.port()), lobby, options_for(server)),
                   asio::bind_cancellation_slot(cancel.slot(),
                                                [&](std::exception_ptr) { task_ended = true; }));
    while (lan.connections() == 0) co_await test::pause(5ms);
    // The LAN connection is up by now; the pause gives the relay time to be in the middle of its
    // work when the cancellation comes.
    co_await test::pause(50ms);
    // Terminal is the kind a coroutine started with co_spawn reacts to by default. The waits below
    // also keep cancel and lan alive until the session and its stream are done with them.
    cancel.emit(asio::cancellation_type::terminal);
    while (!task_ended) co_await test::pause(5ms);
    while (!stream_ended) co_await test::pause(5ms);
    lan.stop();
  });
  // Cancelling records nothing: whoever cancels the task sets the state, and a late failed state
  // could overwrite that of a newer tunnel.
  EXPECT_EQ(lobby->states(), std::vector<TunnelState>{connected(0)});
}

TEST(TunnelSessionTest, CancelledWhileWaitingForTheAuthReply) {
  FakeTunnelServer server([](TunnelPeer& peer) -> asio::awaitable<void> {
    co_await peer.read_text();
    // Waits instead of answering, so the client is left hanging on the authentication reply.
    co_await peer.read_text();
  });
  auto lobby = std::make_shared<RecordingLobby>();
  bool task_ended = false;
  test::run_until_done(
      [&](asio::any_io_executor ex) -> asio::awaitable<void> {
        asio::cancellation_signal cancel;
        asio::co_spawn(ex, run_tunnel_session(target_for(1), lobby, options_for(server)),
                       asio::bind_cancellation_slot(
                           cancel.slot(), [&](std::exception_ptr) { task_ended = true; }));
        while (server.connections() == 0) co_await test::pause(5ms);
        // The connection is counted by now, but the client may still be sending its
        // authentication; the pause lets it reach the wait for the reply.
        co_await test::pause(50ms);
        cancel.emit(asio::cancellation_type::terminal);
        while (!task_ended) co_await test::pause(5ms);
      },
      10s);
  // The session was cancelled before it was authenticated, so not even connected(0) is recorded.
  EXPECT_EQ(lobby->states(), std::vector<TunnelState>{});
}

}  // namespace
}  // namespace fernwick::coop::tunnel
