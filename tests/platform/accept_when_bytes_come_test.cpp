#include "platform/accept_when_bytes_come.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "platform/queued_connection.h"
#include "support/wait_until.h"

namespace fernwick::platform {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A caller that has connected and not yet spoken is not in the listener's queue; once its first
// bytes have come it is, with them.
TEST(AcceptWhenBytesCome, AConnectionIsQueuedOnlyOnceItsFirstBytesHaveCome) {
  asio::io_context io;
  tcp::acceptor listener(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  listener.non_blocking(true);
  ASSERT_FALSE(accept_when_bytes_come(listener.native_handle()));
  tcp::socket caller(io);
  caller.connect(listener.local_endpoint());  // the handshake ends without the listener

  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::error_code error;
  EXPECT_FALSE(QueuedConnection::accept_from(listener.native_handle(), error));
  EXPECT_EQ(error, std::errc::resource_unavailable_try_again);

  asio::write(caller, asio::buffer(std::string_view("GET / HTTP/1.1\r\n")));
  std::optional<QueuedConnection> accepted;
  ASSERT_TRUE(test::wait_until([&] {
    QueuedConnection next = QueuedConnection::accept_from(listener.native_handle(), error);
    if (next) accepted.emplace(std::move(next));
    return accepted.has_value();
  }));
  std::array<char, 4> first{};
  EXPECT_EQ(accepted->peek(first), first.size());
}

}  // namespace
}  // namespace fernwick::platform
