// The built launcher's bridge while another local user holds, drips, churns and pipelines
// thousands of connections to it, from this test's process and from a child that runs as another
// user: every call of the page is answered and its event socket opens, the launcher's handles stay
// within its caps, and the page's own idle sockets leave room for its calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "net/loopback/connection_limits.h"
#include "platform/file_limit.h"
#include "support/bridge_client.h"
#include "support/caller_burst.h"
#include "support/child_as_user.h"
#include "support/launcher_process.h"
#include "support/listener_flood.h"
#include "support/stranger_crowd.h"
#include "support/wait_until.h"

namespace fernwick::test {
namespace {

using Manner = StrangerManner;

class BridgeCrowdE2e : public ::testing::Test {
 protected:
  // This process holds the crowd's handles; the launcher raises its own limit.
  BridgeCrowdE2e() : saved_(platform::open_file_limit()) { platform::raise_open_file_limit(); }
  ~BridgeCrowdE2e() override { platform::set_soft_open_file_limit(saved_.soft); }

  TempHome home_;
  platform::OpenFileLimit saved_;
};

// What became of calls of the page, each on a fresh connection.
struct CallOutcomes {
  std::size_t answered = 0;
  std::vector<std::string> lost;  ///< why, for each call that got no answer
};

CallOutcomes call_one_after_another(const BridgeClient& page, std::size_t count) {
  CallOutcomes outcomes;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      const auto reply = page.call("has_launcher_start");
      if (reply.status == 200 && (reply.body == "true" || reply.body == "false"))
        ++outcomes.answered;
      else
        outcomes.lost.push_back(std::to_string(reply.status) + " " + reply.body);
    } catch (const std::exception& error) {
      outcomes.lost.push_back(error.what());
    }
  }
  return outcomes;
}

// `callers` pages calling at once, `count` calls each.
CallOutcomes call_at_once(const BridgeClient& page, std::size_t callers, std::size_t count) {
  std::vector<std::future<CallOutcomes>> running;
  for (std::size_t i = 0; i < callers; ++i)
    running.push_back(std::async(std::launch::async, call_one_after_another, page, count));
  CallOutcomes all;
  for (auto& caller : running) {
    CallOutcomes one = caller.get();
    all.answered += one.answered;
    all.lost.insert(all.lost.end(), one.lost.begin(), one.lost.end());
  }
  return all;
}

std::string first_of(const std::vector<std::string>& reasons) {
  return reasons.empty() ? "" : reasons.front();
}

// Whether the page's event socket opens now.
bool event_socket_opens(const BridgeClient& page) {
  try {
    const EventSocket events(page.port(), page.secret());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string host_line(const BridgeClient& page) { return "Host: " + page.host() + "\r\n"; }

// A stranger cannot show the secret, but may name the sign-in address, which takes a token, and
// promise it a body that never comes; others drip their heads, send half of one, say nothing or
// reset their connection as soon as it is made, and each opens a new one when the bridge ends
// it.
TEST_F(BridgeCrowdE2e, StrangersWithoutTheSecretLockNeitherCallsNorTheEventSocketOut) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  const std::string host = host_line(page);
  {
    const StrangerCrowd crowd(
        page.port(),
        {{600, Manner::kHold,
          "POST /auth?token=x HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n0123456789"},
         {600, Manner::kDrip, "GET /ipc/has_launcher_start HTTP/1.1\r\n" + host + "\r\n"},
         {600, Manner::kHold, "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host},
         {600, Manner::kHold, ""},
         {600, Manner::kChurn, "POST /ipc/has_launcher_start HTTP/1.1\r\n"}});
    // Every stranger is in, and the churners have come back many times over.
    ASSERT_TRUE(crowd.wait_until_connected(20'000, kWaitLimit));
    const CallOutcomes calls = call_at_once(page, 2, 100);
    EXPECT_EQ(calls.answered, 200u) << first_of(calls.lost);
    EXPECT_TRUE(event_socket_opens(page));
  }
  EXPECT_EQ(call_one_after_another(page, 1).answered, 1u);
}

// Connections that sent a whole head are read before any is evicted for a newer one: with the
// waiting places always full of strangers that come back as soon as they are evicted, no call of
// the page is lost.
TEST_F(BridgeCrowdE2e, AFloodOfReturningStrangersEvictsNoCallWhoseHeadHasArrived) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  const std::string host = host_line(page);
  const StrangerCrowd crowd(
      page.port(), {{600, Manner::kHold, ""},
                    {600, Manner::kHold, "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host},
                    {600, Manner::kChurn, ""}});
  ASSERT_TRUE(crowd.wait_until_connected(20'000, kWaitLimit));
  const CallOutcomes calls = call_at_once(page, 4, 1000);
  EXPECT_EQ(calls.answered, 4000u)
      << calls.lost.size() << " lost, the first: " << first_of(calls.lost);
}

// Ten thousand of the player's own user's connections, each the start of a sign-in head that
// never ends, each reopened as soon as the bridge closes it: the bridge turns them away at its
// door while its queue is long, and every call of the page, queued among them, is answered.
TEST_F(BridgeCrowdE2e, ACrowdOfSignInHeadsBegunAndNeverEndedLeavesEveryCallAnswered) {
  constexpr std::size_t kStrangers = 10'000;
  // The crowd's connections are this process's handles, besides the page's and the fakes'.
  const std::uint64_t handles = platform::open_file_limit().soft;
  if (handles < kStrangers + 1'000)
    GTEST_SKIP() << "the crowd needs " << kStrangers + 1'000 << " handles; this machine allows "
                 << handles;
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  const StrangerCrowd crowd(
      page.port(),
      {{kStrangers, Manner::kHold, "GET /auth?token=x HTTP/1.1\r\n" + host_line(page)}});
  // Some of them wait for the system to take their connects again: the crowd has come back
  // once over, not every one of them yet.
  ASSERT_TRUE(wait_until([&] { return crowd.connections() >= 2 * kStrangers; }, kWaitLimit));
  const CallOutcomes calls = call_at_once(page, 2, 50);
  EXPECT_EQ(calls.answered, 100u)
      << calls.lost.size() << " lost, the first: " << first_of(calls.lost);
  EXPECT_TRUE(event_socket_opens(page));
}

// One of the page's connections kept alive, as a browser keeps it: calls `has_launcher_start`
// with the secret and reads its answer, each exchange given up after kKeptAliveCallLimit.
class KeptAliveCaller {
 public:
  explicit KeptAliveCaller(const BridgeClient& page) : page_(page), stream_(io_) {}

  // Nothing when the call was answered on this connection; otherwise how it was cut (the next
  // call then goes on a connection made again).
  std::optional<std::string> call() {
    namespace http = boost::beast::http;
    std::optional<std::string> cut = "no answer in time";
    const auto exchange = [&]() -> boost::asio::awaitable<void> {
      namespace asio = boost::asio;
      stream_.expires_after(kKeptAliveCallLimit);
      if (!connected_) {
        const asio::ip::tcp::endpoint bridge(asio::ip::make_address_v4("127.0.0.1"),
                                             page_.port());
        auto [error] =
            co_await stream_.async_connect(bridge, asio::as_tuple(asio::use_awaitable));
        if (error) {
          cut = "not connected: " + error.message();
          co_return;
        }
        connected_ = true;
      }
      http::request<http::string_body> request{http::verb::post, "/ipc/has_launcher_start", 11};
      request.set(http::field::host, page_.host());
      request.set(http::field::authorization, "Bearer " + page_.secret());
      request.set(http::field::content_type, "application/json");
      request.body() = "{}";
      request.prepare_payload();
      auto [write_error, written] =
          co_await http::async_write(stream_, request, asio::as_tuple(asio::use_awaitable));
      if (write_error) {
        cut = "write: " + write_error.message();
        co_return;
      }
      http::response<http::string_body> response;
      auto [read_error, read] = co_await http::async_read(stream_, buffer_, response,
                                                          asio::as_tuple(asio::use_awaitable));
      if (read_error) {
        cut = "read: " + read_error.message();
      } else if (response.result_int() != 200 || !response.keep_alive()) {
        cut = std::to_string(response.result_int()) + " " + response.body();
      } else {
        cut.reset();
      }
    };
    boost::asio::co_spawn(io_, exchange, boost::asio::detached);
    io_.restart();
    io_.run();
    if (cut) {
      boost::system::error_code ignored;
      stream_.socket().close(ignored);
      buffer_.clear();
      connected_ = false;
    }
    return cut;
  }

 private:
  static constexpr auto kKeptAliveCallLimit = std::chrono::seconds(10);
  const BridgeClient& page_;
  boost::asio::io_context io_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  bool connected_ = false;
};

// The page's calls on one connection it keeps alive, as a browser keeps the page's: the
// connection is made before a crowd of silent strangers of the player's own user comes, and
// calls now and then, waiting idle for its next head in between. Each call is answered on that
// connection, none is cut: the strangers' heads that arrive meanwhile never push it out.
TEST_F(BridgeCrowdE2e, ThePagesKeptAliveConnectionOutlastsACrowdOfSilentStrangers) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  KeptAliveCaller kept(page);
  ASSERT_EQ(kept.call(), std::nullopt);
  const StrangerCrowd crowd(page.port(), {{2'000, Manner::kHold, ""}});
  ASSERT_TRUE(crowd.wait_until_connected(4'000, kWaitLimit)) << "the crowd came back once over";
  std::size_t answered = 0;
  std::optional<std::string> cut;
  for (int i = 0; i < 50 && !cut; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cut = kept.call();
    if (!cut) ++answered;
  }
  EXPECT_EQ(answered, 50u) << "the kept-alive connection was cut: " << cut.value_or("");
}

// The page's eight kept-alive connections, made before a crowd of the player's own user comes
// that holds thousands of partial sign-in heads and reopens each as it is closed. Each calls
// every 50 ms for six seconds; a cut connection is made again at once. None of the calls is
// cut: a connection that has shown the secret is never closed to make room for a stranger's.
TEST_F(BridgeCrowdE2e, ThePagesKeptAliveConnectionsOutlastACrowdOfPartialSignInHeads) {
  constexpr std::size_t kPageConnections = 8;
  constexpr int kRounds = 120;  // 50 ms apart
  for (const std::size_t strangers : {std::size_t{3'000}, std::size_t{10'000}}) {
    SCOPED_TRACE(strangers);
    const std::uint64_t handles = platform::open_file_limit().soft;
    if (handles < strangers + 1'000) {
      GTEST_SKIP() << "the crowd of " << strangers << " needs " << strangers + 1'000
                   << " handles; this machine allows " << handles;
    }
    LauncherProcess launcher;
    const BridgeClient page = launcher.client();
    std::vector<std::unique_ptr<KeptAliveCaller>> kept;
    for (std::size_t i = 0; i < kPageConnections; ++i) {
      kept.push_back(std::make_unique<KeptAliveCaller>(page));
      ASSERT_EQ(kept.back()->call(), std::nullopt);
    }
    std::size_t answered = 0;
    std::vector<std::string> cuts;
    {
      const StrangerCrowd crowd(
          page.port(),
          {{strangers, Manner::kHold, "GET /auth?token=x HTTP/1.1\r\n" + host_line(page)}});
      ASSERT_TRUE(wait_until([&] { return crowd.connections() >= 2 * strangers; }, kWaitLimit))
          << "the crowd came back once over";
      for (int round = 0; round < kRounds; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& connection : kept) {
          if (const auto cut = connection->call())
            cuts.push_back(*cut);
          else
            ++answered;
        }
      }
    }
    EXPECT_EQ(answered, kPageConnections * kRounds)
        << cuts.size() << " calls cut, the first: " << first_of(cuts);
    kept.clear();
    // Orderly, so that the next crowd's launcher is not taken for this one.
    EXPECT_EQ(launcher.terminate().code, 0);
  }
}

// The page's own sockets, the secret shown: event sockets that never read, and calls whose
// announced body never comes. Whatever their number, the page's next calls are answered and its
// next event socket opens.
TEST_F(BridgeCrowdE2e, ThePagesOwnIdleSocketsLeaveRoomForItsCalls) {
  struct Case {
    const char* what;
    std::string opening;  // after the request line and the own Host
  };
  const Case cases[] = {
      {"event sockets that never read",
       "Upgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"},
      {"calls whose body never comes",
       "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherProcess launcher;
    const BridgeClient page = launcher.client();
    const std::string line =
        std::string(c.opening.starts_with("Upgrade") ? "GET /events"
                                                     : "POST /ipc/has_launcher_start") +
        " HTTP/1.1\r\n" + host_line(page) + "Authorization: Bearer " + page.secret() + "\r\n";
    {
      const IdleFlood idle(page.port(), 600, line + c.opening);
      ASSERT_EQ(idle.size(), 600u);
      const CallOutcomes calls = call_one_after_another(page, 20);
      EXPECT_EQ(calls.answered, 20u) << first_of(calls.lost);
      EXPECT_TRUE(event_socket_opens(page));
    }
    // Orderly, so that the next case's launcher is not taken for this one.
    EXPECT_EQ(launcher.terminate().code, 0);
  }
}

namespace asio = boost::asio;

// What came back for `request` on a fresh connection: everything before the bridge closed it, or,
// with `until_closed` false, up to the end of the answer's head. Nothing when that took longer
// than `limit`, connecting included (a listen queue full of strangers' connections).
std::optional<std::string> exchange_bounded(std::uint16_t port, std::string request,
                                            std::chrono::milliseconds limit, bool until_closed) {
  Exchanged exchanged = exchange_in_pieces(port, {{std::move(request)}}, limit, !until_closed);
  if (exchanged.end != Exchanged::End::kClosed && exchanged.end != Exchanged::End::kReadFailed)
    return std::nullopt;
  return std::move(exchanged.reply);
}

constexpr auto kCallLimit = std::chrono::seconds(10);

// One call of the page on a fresh connection, given up after kCallLimit.
bool call_answered_in_time(const BridgeClient& page) {
  const auto reply = exchange_bounded(
      page.port(),
      "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host_line(page) + "Authorization: Bearer " +
          page.secret() +
          "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}",
      kCallLimit, true);
  return reply && reply->starts_with("HTTP/1.1 200") &&
         (reply->ends_with("true") || reply->ends_with("false"));
}

// Whether the page's event socket opens, given up after kCallLimit.
bool event_socket_opens_in_time(const BridgeClient& page) {
  const auto reply = exchange_bounded(
      page.port(),
      "GET /events HTTP/1.1\r\n" + host_line(page) + "Authorization: Bearer " + page.secret() +
          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
      kCallLimit, false);
  return reply && reply->starts_with("HTTP/1.1 101");
}

std::size_t open_handles_of(int pid) {
  std::error_code error;
  const std::filesystem::directory_iterator handles("/proc/" + std::to_string(pid) + "/fd", error);
  return error ? 0 : static_cast<std::size_t>(std::distance(handles, {}));
}

// What the launcher holds when idle: the fewest handles over a moment, past what its start-up
// work opens and closes meanwhile.
std::size_t idle_handles_of(int pid) {
  std::size_t fewest = open_handles_of(pid);
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fewest = std::min(fewest, open_handles_of(pid));
  }
  return fewest;
}

// Another local user connects as the page would, the secret and all: the bridge closes the
// connection before it reads a byte, while root's (here the launcher's own user's) is answered.
TEST_F(BridgeCrowdE2e, AnotherLocalUsersConnectionIsClosedBeforeAnythingIsRead) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  struct Case {
    unsigned uid;
    const char* what;
  };
  for (const Case& c : {Case{0, "answered"}, Case{kNobody, "closed unanswered"}}) {
    SCOPED_TRACE(c.uid);
    ChildAsUser other(c.uid, [&page] {
      const auto reply = exchange_bounded(
          page.port(),
          "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host_line(page) + "Authorization: Bearer " +
              page.secret() + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}",
          kCallLimit, true);
      if (!reply) return std::string("no answer in time");
      return std::string(reply->empty()
                             ? "closed unanswered"
                             : (reply->starts_with("HTTP/1.1 200") ? "answered" : *reply));
    });
    EXPECT_EQ(other.answer(kWaitLimit), c.what);
  }
  EXPECT_TRUE(call_answered_in_time(page));
}

// Every hostile kind of connection, 600 of each, from a child that runs as root (whom the bridge
// lets in, so only the caps and the strangers' one answer hold the page's places) and as nobody
// (whose connections are closed as they come): one kind at a time and all at once, each stranger
// coming back as soon as the bridge ends its connection. Every call of the page is answered, its
// event socket opens, and the launcher never holds more handles than its open cap allows.
class BridgeHostileKindsE2e : public BridgeCrowdE2e,
                              public ::testing::WithParamInterface<unsigned> {};

TEST_P(BridgeHostileKindsE2e, EveryKindOfHostileConnectionLeavesThePageItsCallsAndItsHandles) {
  LauncherProcess launcher;
  const BridgeClient page = launcher.client();
  const std::string host = host_line(page);
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  struct Kind {
    const char* what;
    Strangers strangers;
  };
  const std::vector<Kind> kinds = {
      {"sign-in refusals pipelined and never read",
       {600, Manner::kPipeline, "GET /auth?token=x HTTP/1.1\r\n" + host + "\r\n"}},
      {"calls with the secret whose 1 MiB bodies never come",
       {600, Manner::kHold,
        "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host + "Authorization: Bearer " +
            page.secret() +
            "\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n{"}},
      {"sign-ins whose bodies never come",
       {600, Manner::kHold,
        "POST /auth?token=x HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n0123456789"}},
      {"heads dripped every 100 ms",
       {600, Manner::kDrip, "GET /ipc/has_launcher_start HTTP/1.1\r\n" + host + "\r\n"}},
      {"heads dripped every 9 ms",
       {600, Manner::kDrip, "GET /ipc/has_launcher_start HTTP/1.1\r\n" + host + "\r\n",
        std::chrono::milliseconds(9)}},
      {"half heads", {600, Manner::kHold, "POST /ipc/has_launcher_start HTTP/1.1\r\n" + host}},
      {"silent connections", {600, Manner::kHold, ""}},
      {"connections reset at once",
       {600, Manner::kChurn, "POST /ipc/has_launcher_start HTTP/1.1\r\n"}},
      {"strangers' event-socket upgrades",
       {600, Manner::kHold, "GET /events HTTP/1.1\r\n" + host + upgrade}},
  };
  std::vector<std::pair<std::string, std::vector<Strangers>>> rounds;
  std::vector<Strangers> all;
  for (const Kind& kind : kinds) {
    rounds.push_back({kind.what, {kind.strangers}});
    all.push_back(kind.strangers);
  }
  rounds.push_back({"all at once", all});

  // A few calls first, so that every lane of the bridge runs (each holds handles of its own).
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(call_answered_in_time(page));
  // Besides the open cap, the event sockets' allowance (which the bridge's caps count within it).
  constexpr std::size_t kEventSockets = 32;
  const std::size_t handle_cap = idle_handles_of(launcher.pid()) +
                                 net::loopback::ConnectionLimits::kOpenLimit + kEventSockets;
  for (const auto& [what, strangers] : rounds) {
    SCOPED_TRACE(what);
    // Forked while this process runs no thread of its own.
    ChildAsUser crowd(GetParam(), [port = page.port(), &strangers] {
      // Runs until the child is killed.
      const auto* running = new StrangerCrowd(port, strangers);
      return std::string(running->wait_until_connected(600, kWaitLimit) ? "connected"
                                                                        : "not connected");
    });
    ASSERT_EQ(crowd.answer(kWaitLimit + std::chrono::seconds(10)), "connected");
    std::vector<std::future<std::size_t>> callers;
    for (int i = 0; i < 2; ++i) {
      callers.push_back(std::async(std::launch::async, [&page] {
        std::size_t answered = 0;
        for (int call = 0; call < 10; ++call) answered += call_answered_in_time(page) ? 1 : 0;
        return answered;
      }));
    }
    std::size_t most_handles = 0;
    for (auto& caller : callers) {
      while (caller.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        most_handles = std::max(most_handles, open_handles_of(launcher.pid()));
    }
    std::size_t answered = 0;
    for (auto& caller : callers) answered += caller.get();
    EXPECT_EQ(answered, 20u);
    EXPECT_TRUE(event_socket_opens_in_time(page));
    EXPECT_LE(most_handles, handle_cap) << "the launcher held " << most_handles << " handles";
  }
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, BridgeHostileKindsE2e, ::testing::Values(0u, kNobody),
                         [](const ::testing::TestParamInfo<unsigned>& user) {
                           return user.param == 0 ? std::string("root") : std::string("nobody");
                         });

}  // namespace
}  // namespace fernwick::test
