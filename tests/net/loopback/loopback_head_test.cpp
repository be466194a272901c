/*
 * Reads request heads over real loopback connections: one that arrives in pieces is put together,
 * while a slow, endless or closed peer each gives its own error. HeadReader accepts and reads one
 * connection on a background thread while the test plays the client. A test has to connect, or the
 * destructor's join would wait for an accept that does not come.
 */
#include "net/loopback/loopback_head.h"

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <future>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "support/raw_client.h"

namespace fernwick::net::loopback {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// The head read, or why none was: "TimedOut", "TooLong", "Ended", "Failed".
std::string shown(const std::expected<std::string, HeadError>& head) {
  if (head) return *head;
  switch (head.error().kind) {
    case HeadError::Kind::Ended: return "Ended";
    case HeadError::Kind::TooLong: return "TooLong";
    case HeadError::Kind::TimedOut: return "TimedOut";
    case HeadError::Kind::Failed: return "Failed";
  }
  return "?";
}

// Reads one head from the next connection on a background io_context; tells whether the
// socket was still open afterwards (the reader never closes it, its owner does).
class HeadReader {
 public:
  explicit HeadReader(std::chrono::steady_clock::duration deadline) {
    result_ = asio::co_spawn(
        io_,
        [this, deadline]() -> asio::awaitable<std::string> {
          tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
          const std::string head = shown(co_await read_loopback_head(socket, deadline));
          // Written before the head is returned, so a test that calls still_open() after head()
          // reads it without a race.
          still_open_ = socket.is_open();
          co_return head;
        },
        asio::use_future);
    // Started after co_spawn, because run() returns at once on an io_context that has no work.
    thread_ = std::thread([this] { io_.run(); });
  }
  ~HeadReader() { thread_.join(); }

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // Can be called once only, as get() leaves the future empty.
  std::string head() { return result_.get(); }
  bool still_open() const { return still_open_; }

 private:
  asio::io_context io_;
  // Listens from construction on a free port the system picks, so a client may connect before the
  // thread reaches its accept.
  tcp::acceptor acceptor_{io_, {asio::ip::make_address_v4("127.0.0.1"), 0}};
  std::future<std::string> result_;
  std::thread thread_;
  bool still_open_ = false;
};

TEST(ReadLoopbackHead, WaitsForTheBlankLineAcrossReads) {
  HeadReader reader(10s);
  asio::io_context io;
  auto client = test::connect_loopback(io, reader.port());
  asio::write(client, asio::buffer(std::string("GET /callback?state=a HTTP/1.1\r\nHost: x\r\n")));
  // The pause makes it likely that the first part is read on its own, before the blank line
  // exists.
  std::this_thread::sleep_for(20ms);
  asio::write(client, asio::buffer(std::string("\r\n")));
  EXPECT_EQ(reader.head(), "GET /callback?state=a HTTP/1.1\r\nHost: x\r\n\r\n");
}

TEST(ReadLoopbackHead, GivesUpOnSlowOversizedOrClosedPeers) {
  {
    HeadReader slow(100ms);
    asio::io_context io;
    auto client = test::connect_loopback(io, slow.port());
    // With no blank line and the client kept open, only the deadline can end this read.
    asio::write(client, asio::buffer(std::string("GET /callback HTTP/1.1\r\n")));
    EXPECT_EQ(slow.head(), "TimedOut");
    EXPECT_TRUE(slow.still_open());
  }
  {
    HeadReader endless(10s);
    asio::io_context io;
    auto client = test::connect_loopback(io, endless.port());
    boost::system::error_code ignored;
    // The reader may give up before everything is sent, so an error in this write is no failure of
    // the test.
    asio::write(client, asio::buffer(std::string(kLoopbackHeadLimit + 2048, 'a')), ignored);
    EXPECT_EQ(endless.head(), "TooLong");
  }
  {
    HeadReader closed(10s);
    {
      // The inner scope closes the client before the head is asked for; left open, it would make
      // the reader wait out its deadline.
      asio::io_context io;
      auto client = test::connect_loopback(io, closed.port());
      asio::write(client, asio::buffer(std::string("GET /")));
    }
    EXPECT_EQ(closed.head(), "Ended");
  }
}

}  // namespace
}  // namespace fernwick::net::loopback
