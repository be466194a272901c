/*
 * Checks the small HTTP helpers of the loopback servers, first the exact bytes of a formatted
 * response, then reading and writing on a real socket. LoopbackPair accepts one connection on a
 * background thread and hands it to the test's coroutine, while the test plays the client. A test
 * calls start() once, since the fixture holds one thread, and done.get() waits for the coroutine
 * and rethrows what it threw.
 */
#include "net/loopback/loopback_http.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>

#include "support/raw_client.h"

namespace fernwick::net::loopback {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

TEST(FormatLoopbackResponse, WritesExactlyTheFourHeadersAndTheBody) {
  struct Case {
    std::string status, content_type, body, expected;
  };
  // Each letter takes two bytes, so the expected Content-Length is 12: the header counts bytes,
  // not characters.
  const std::string russian = "\xD0\x93\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD0\xBE";  // 6 letters
  const Case cases[] = {
      {"404 Not Found", "text/plain; charset=utf-8", "Not found",
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Length: 9\r\nConnection: close\r\n\r\nNot found"},
      {"200 OK", "text/html; charset=utf-8", "",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
       "Content-Length: 0\r\nConnection: close\r\n\r\n"},
      {"200 OK", "text/html; charset=utf-8", russian,
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
       "Content-Length: 12\r\nConnection: close\r\n\r\n" +
           russian},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_loopback_response(c.status, c.content_type, c.body), c.expected);
  }
}

// One accepted connection served by `serve` on a background io_context.
class LoopbackPair : public ::testing::Test {
 protected:
  template <class Serve>
  std::future<void> start(Serve serve) {
    // The handler is copied into the coroutine, which outlives this call; locals that the handler
    // captures by reference must last until done.get() returns.
    auto done = asio::co_spawn(
        io_,
        [this, serve]() -> asio::awaitable<void> {
          tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
          co_await serve(socket);
        },
        asio::use_future);
    thread_ = std::thread([this] { io_.run(); });
    return done;
  }
  void TearDown() override {
    // Destroying a thread that is still joinable ends the process, so it is joined here even when
    // an assertion has failed.
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

  asio::io_context io_;
  tcp::acceptor acceptor_{io_, {asio::ip::make_address_v4("127.0.0.1"), 0}};
  std::thread thread_;
};

TEST_F(LoopbackPair, ReadSeesOnlyTheFirst4096BytesOfALongRequest) {
  std::string seen;
  auto done = start([&](tcp::socket& socket) -> asio::awaitable<void> {
    auto text = co_await read_loopback_request(socket);
    seen = text.value();
    co_await write_loopback_response(socket, "200 OK", kPlainTextUtf8, "ok");
  });
  // 19 + 5000 + 13 = 5032 bytes, more than the reader takes.
  const std::string request = "GET /callback?code=" + std::string(5000, 'x') + " HTTP/1.1\r\n\r\n";
  const std::string answer = test::exchange(port(), request);
  // Must come before the checks: the background thread writes the text they read.
  done.get();
  // TCP may deliver the request in pieces and one read may bring less than the limit, so only a
  // prefix of the request is asked for, not an exact length.
  EXPECT_LE(seen.size(), kLoopbackRequestLimit);
  EXPECT_EQ(seen, request.substr(0, seen.size()));
  EXPECT_EQ(answer.substr(answer.size() - 2), "ok");
}

TEST_F(LoopbackPair, ReadTurnsInvalidUtf8IntoReplacementAndClosedPeerIntoEmptyText) {
  std::string first;
  auto done = start([&](tcp::socket& socket) -> asio::awaitable<void> {
    first = (co_await read_loopback_request(socket)).value();
  });
  {
    asio::io_context io;
    auto client = test::connect_loopback(io, port());
    // The byte 0xFF occurs in no valid UTF-8; the reader turns it into U+FFFD, which is encoded as
    // EF BF BD.
    asio::write(client, asio::buffer(std::string("GET /\xFF")));
  }
  done.get();
  // The bytes may arrive before or with the close; either way no raw 0xFF is ever returned.
  EXPECT_TRUE(first == "GET /\xEF\xBF\xBD" || first.empty()) << first;
}

TEST_F(LoopbackPair, WriteToAPeerThatHasGoneReturnsNormally) {
  std::promise<void> peer_closed;
  auto closed = peer_closed.get_future();
  auto done = start([&](tcp::socket& socket) -> asio::awaitable<void> {
    // Holds the writes back until the client has gone. This blocks the thread that runs the
    // io_context, where nothing else is waiting to run.
    closed.wait();
    // Large enough that the kernel reports the reset on one of the writes.
    const std::string body(1 << 20, 'x');
    co_await write_loopback_response(socket, "200 OK", kPlainTextUtf8, body);
    co_await write_loopback_response(socket, "200 OK", kPlainTextUtf8, body);
  });
  {
    asio::io_context io;
    auto client = test::connect_loopback(io, port());
    // With a linger time of zero, closing resets the connection instead of ending it in order, so
    // the server's writes meet an error.
    client.set_option(asio::socket_base::linger(true, 0));
  }
  // Set only after the block above has destroyed the client's socket, otherwise the writes could
  // start while the peer is still there.
  peer_closed.set_value();
  // An error that escaped from either write would be rethrown here.
  EXPECT_NO_THROW(done.get());
}

}  // namespace
}  // namespace fernwick::net::loopback
