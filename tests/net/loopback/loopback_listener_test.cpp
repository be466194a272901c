#include "net/loopback/loopback_listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "core/runtime.h"
#include "net/loopback/arrived_head.h"
#include "net/loopback/loopback_connection.h"
#include "net/loopback/connection_limits.h"
#include "net/loopback/loopback_http.h"
#include "platform/file_limit.h"
#include "support/log_capture.h"
#include "support/raw_client.h"
#include "support/wait_until.h"

namespace fernwick::net::loopback {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Answers every connection with its request line, the way the video server and the sign-in
// callback answer theirs.
ConnectionHandler echo_request_line() {
  return [](LoopbackConnection& connection) -> asio::awaitable<void> {
    auto request = co_await connection.read_head(std::chrono::seconds(10));
    const std::string text = request ? request->substr(0, request->find("\r\n")) : "unreadable";
    co_await connection.write_response("200 OK", kPlainTextUtf8, text);
  };
}

TEST(LoopbackListener, EveryConnectionReachesTheHandlerUntilClosed) {
  Runtime runtime(1);
  const auto listener =
      start_loopback_listener(runtime.executor(), {"test listener"}, echo_request_line());
  ASSERT_TRUE(listener);
  for (const std::string path : {"/a", "/b"}) {
    const std::string answer =
        test::exchange(listener->port(), "GET " + path + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.ends_with("\r\n\r\nGET " + path + " HTTP/1.1")) << answer;
  }
  listener->close();
  listener->close();
  asio::io_context io;
  tcp::socket socket(io);
  // The listener closes on the runtime's thread; from then on a connection is refused.
  EXPECT_TRUE(test::wait_until([&] {
    boost::system::error_code ec;
    socket.close();
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), listener->port()}, ec);
    return ec == asio::error::connection_refused;
  }));
}

// Holds the connection's place in the caps until it has run.
asio::awaitable<void> count_served(std::size_t& served,
                                   [[maybe_unused]] ConnectionLimits::Open place) {
  ++served;
  co_return;
}

// Connections accepted faster than the threads that serve them start: each counts from its
// admission, so the open cap holds although none of them has run yet, and those over it are
// closed unserved.
TEST(AcceptSockets, AConnectionCountsFromItsAdmissionBeforeItRuns) {
  const auto saved = platform::open_file_limit();
  platform::raise_open_file_limit();
  constexpr std::size_t kConnections = ConnectionLimits::kOpenLimit + 40;
  asio::io_context accepting;
  asio::io_context serving;  // run only once every connection has been accepted
  auto acceptor = std::make_shared<tcp::acceptor>(
      accepting, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  const std::uint16_t port = acceptor->local_endpoint().port();
  std::atomic<std::size_t> accepts{0};
  AcceptOptions options{.name = "test listener",
                        .limits = std::make_shared<ConnectionLimits>(),
                        .connection_executor = [&] {
                          ++accepts;
                          return serving.get_executor();
                        }};
  std::size_t served = 0;
  // Not a coroutine lambda: its captures would die with the closure before the frame runs.
  auto serve = [&served](tcp::socket, ConnectionLimits::Open place) {
    return count_served(served, std::move(place));
  };
  spawn_logged(accepting.get_executor(), "test accept loop",
               accept_sockets(acceptor, std::move(options), std::move(serve)));
  std::thread accepter([&accepting] { accepting.run(); });
  asio::io_context io;
  std::vector<tcp::socket> callers;
  for (std::size_t i = 0; i < kConnections; ++i)
    callers.push_back(test::connect_loopback(io, port));
  // The loop is done once it has closed every connection: those over the cap unserved, the
  // others as soon as they were handed on (the handler drops its socket).
  const auto closed = [&callers] {
    std::size_t ended = 0;
    for (tcp::socket& caller : callers) {
      char byte = 0;
      boost::system::error_code error;
      caller.non_blocking(true, error);
      caller.read_some(asio::buffer(&byte, 1), error);
      if (error && error != asio::error::would_block) ++ended;
    }
    return ended;
  };
  EXPECT_TRUE(test::wait_until([&] { return closed() == kConnections; }));
  // Only an admitted connection is handed to the executor that serves it.
  EXPECT_EQ(accepts.load(), ConnectionLimits::kOpenLimit);
  asio::post(accepting, [acceptor] { acceptor->close(); });
  accepter.join();
  serving.run();
  EXPECT_EQ(served, ConnectionLimits::kOpenLimit);
  callers.clear();
  platform::set_soft_open_file_limit(saved.soft);
}

// Reads what the connection sent, as far as it came at once, and keeps it.
asio::awaitable<void> note_request(std::vector<std::string>& requests, tcp::socket socket,
                                   [[maybe_unused]] ConnectionLimits::Open place) {
  std::string arrived(256, '\0');
  boost::system::error_code ignored;
  arrived.resize(socket.read_some(asio::buffer(arrived), ignored));
  requests.push_back(arrived);
  co_return;
}

// A long queue of callers whose requests are whole and partial in turn, all queued before the
// loop runs. With nobody pressing the places, every one is served, however many came in a row;
// while strangers press them (half the places taken and more heads waiting than their cap),
// the partial ones are reset at the door, unserved, and the whole ones behind them are reached.
TEST(AcceptSockets, OnlyStrangersPressingThePlacesCloseRequestsBegunAndNotEndedAtTheDoor) {
  const auto saved = platform::open_file_limit();
  platform::raise_open_file_limit();
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed);
    asio::io_context accepting;
    asio::io_context serving;
    auto acceptor = std::make_shared<tcp::acceptor>(
        accepting, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    const std::uint16_t port = acceptor->local_endpoint().port();
    const auto limits = std::make_shared<ConnectionLimits>();
    std::vector<ConnectionLimits::Open> strangers;
    std::vector<std::unique_ptr<ConnectionLimits::Waiting>> their_heads;
    if (pressed) {
      while (strangers.size() < ConnectionLimits::kPressedOpen) strangers.emplace_back(limits);
      while (their_heads.size() <= ConnectionLimits::kWaitingLimit) {
        their_heads.push_back(std::make_unique<ConnectionLimits::Waiting>(
            *limits, [] {}, [] { return true; }));
      }
    }
    AcceptOptions options{.name = "test listener",
                          .limits = limits,
                          .connection_executor = [&] { return serving.get_executor(); },
                          .turned_away_when_crowded = &holds_partial_head};
    std::vector<std::string> requests;
    auto serve = [&requests](tcp::socket socket, ConnectionLimits::Open place) {
      return note_request(requests, std::move(socket), std::move(place));
    };
    const std::string whole = "GET /ipc/x HTTP/1.1\r\nHost: h\r\n\r\n";
    const std::string begun = "GET /auth?token=x HTTP/1.1\r\nHost: h\r\n";
    asio::io_context io;
    std::vector<tcp::socket> callers;
    for (int i = 0; i < 40; ++i) {
      for (const std::string* request : {&begun, &whole}) {
        callers.push_back(test::connect_loopback(io, port));
        asio::write(callers.back(), asio::buffer(*request));
      }
    }
    spawn_logged(accepting.get_executor(), "test accept loop",
                 accept_sockets(acceptor, std::move(options), std::move(serve)));
    std::thread accepter([&accepting] { accepting.run_for(std::chrono::milliseconds(500)); });
    accepter.join();
    acceptor->close();
    accepting.restart();
    accepting.run();
    serving.run();

    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
      if (!pressed) expected.push_back(begun);
      expected.push_back(whole);
    }
    EXPECT_EQ(requests, expected);
    // Each one closed at the door learns it at once: its connection has ended.
    for (std::size_t i = 0; pressed && i < callers.size(); i += 2) {
      char byte = 0;
      boost::system::error_code error;
      callers[i].read_some(asio::buffer(&byte, 1), error);
      EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << i;
    }
  }
  platform::set_soft_open_file_limit(saved.soft);
}

// Every place is held by a connection that waits for a body and may go only for a caller who has
// shown who it is, and strangers that say nothing came first. A caller whose request comes a
// while after its connection (a busy machine) is held aside until it does, not closed for
// having said nothing at once, and takes the place of a waiting body; the strangers never get
// one.
TEST(AcceptSockets, ACallerWhoseRequestIsAMomentBehindItsConnectionIsServedAtAFullDoor) {
  const auto saved = platform::open_file_limit();
  platform::raise_open_file_limit();
  constexpr auto kFirstBytes = std::chrono::milliseconds(400);
  const auto limits = std::make_shared<ConnectionLimits>(kFirstBytes);
  asio::io_context ending;  // where the evicted bodies end, as on their own lanes
  auto ending_work = asio::make_work_guard(ending);
  std::thread ender([&ending] { ending.run(); });
  std::vector<std::optional<ConnectionLimits::Open>> places(ConnectionLimits::kOpenLimit);
  std::vector<std::unique_ptr<ConnectionLimits::Waiting>> bodies;
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i].emplace(limits);
    bodies.push_back(std::make_unique<ConnectionLimits::Waiting>(
        *limits, [&ending, &places, i] { asio::post(ending, [&places, i] { places[i].reset(); }); },
        nullptr, ConnectionLimits::Awaits::kBody));
  }
  std::this_thread::sleep_for(kFirstBytes + std::chrono::milliseconds(50));  // past their grace

  asio::io_context accepting;
  auto acceptor = std::make_shared<tcp::acceptor>(
      accepting, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  const std::uint16_t port = acceptor->local_endpoint().port();
  const std::string request = "GET /ipc/x HTTP/1.1\r\nAuthorization: Bearer s\r\n\r\n";
  AcceptOptions options{
      .name = "test listener",
      .limits = limits,
      .shows_who_it_is = [](const platform::QueuedConnection& queued) {
        std::array<char, 256> arrived{};
        const std::size_t size = queued.peek(arrived);
        return std::string_view(arrived.data(), size).contains("Bearer s");
      }};
  std::vector<std::string> requests;  // on the accepting thread until it has been joined
  auto serve = [&requests](tcp::socket socket, ConnectionLimits::Open place) {
    return note_request(requests, std::move(socket), std::move(place));
  };
  spawn_logged(accepting.get_executor(), "test accept loop",
               accept_sockets(acceptor, std::move(options), std::move(serve)));
  std::thread accepter([&accepting] { accepting.run(); });

  asio::io_context io;
  std::vector<tcp::socket> strangers;
  for (int i = 0; i < 4; ++i) strangers.push_back(test::connect_loopback(io, port));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  tcp::socket caller = test::connect_loopback(io, port);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  asio::write(caller, asio::buffer(request));
  EXPECT_TRUE(test::wait_until([&places] {
    return std::ranges::count_if(places, [](const auto& place) { return !place; }) == 1;
  })) << "the caller made room by evicting a body";
  char byte = 0;
  boost::system::error_code error;
  caller.read_some(asio::buffer(&byte, 1), error);  // the handler ends the connection
  EXPECT_EQ(error, asio::error::eof);
  for (tcp::socket& stranger : strangers) {
    stranger.read_some(asio::buffer(&byte, 1), error);
    EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset);
  }

  asio::post(accepting, [acceptor] { acceptor->close(); });
  accepter.join();
  EXPECT_EQ(requests, std::vector<std::string>{request});
  ending_work.reset();
  ender.join();
  bodies.clear();
  places.clear();
  platform::set_soft_open_file_limit(saved.soft);
}

TEST(LoopbackListener, ABindFailureIsLoggedUnderTheListenersNameAndGivesNothing) {
  test::LogCapture logs;
  asio::io_context io;
  // TEST-NET-1 is never an address of this machine, so binding to it fails.
  const ListenerOptions options{"sign-in callback", {asio::ip::make_address_v4("192.0.2.1"), 0}};
  EXPECT_FALSE(start_loopback_listener(io.get_executor(), options, echo_request_line()));
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "error");
  EXPECT_TRUE(records[0].text.starts_with("Failed to bind sign-in callback to 192.0.2.1:0: "))
      << records[0].text;
}

}  // namespace
}  // namespace fernwick::net::loopback
