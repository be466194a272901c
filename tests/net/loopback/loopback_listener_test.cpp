#include "net/loopback/loopback_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/runtime.h"
#include "net/loopback/loopback_connection.h"
#include "net/loopback/loopback_http.h"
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
