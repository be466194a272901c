/*
 * Runs a client socket against a real listener whose peer thread sends single bytes, goes silent
 * and then closes, so that a full read, a timeout and an end of stream occur in a fixed order.
 */
#include "platform/local_socket.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>

#include "support/files.h"

namespace fernwick::platform {
namespace {

namespace asio = boost::asio;
using local = asio::local::stream_protocol;

TEST(LocalSocket, ReadsAcrossShortWritesAndBoundsEveryWait) {
  test::TempFolder folder;
  const auto path = folder / "peer.sock";
  asio::io_context io;
  // Already listening once constructed, so the connect below can succeed before the thread reaches
  // accept.
  local::acceptor acceptor(io, local::endpoint(path.string()));
  std::promise<void> may_close;
  std::thread peer([&] {
    local::socket socket(io);
    acceptor.accept(socket);
    // One byte at a time, then silence until the client has given up waiting, then the end.
    for (char c : std::string("hello")) asio::write(socket, asio::buffer(&c, 1));
    // Keeps the connection open: closing here would turn the expected timeout into an end of
    // stream.
    may_close.get_future().wait();
  });
  auto socket = LocalSocket::connect(path);
  ASSERT_TRUE(socket) << socket.error();
  EXPECT_EQ(socket->read_exact(5, std::chrono::seconds(20)), "hello");
  EXPECT_EQ(socket->read_exact(1, std::chrono::milliseconds(50)).error(), "timed out");
  // Must precede join, or both threads wait forever.
  may_close.set_value();
  peer.join();
  EXPECT_EQ(socket->read_exact(1, std::chrono::seconds(20)).error(), "connection closed");
  EXPECT_EQ(LocalSocket::connect(folder / "nobody.sock").error(), "No such file or directory");
}

}  // namespace
}  // namespace fernwick::platform
