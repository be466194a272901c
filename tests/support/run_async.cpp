#include "support/run_async.h"

#include <exception>

#include <gtest/gtest.h>
#include <boost/asio/ip/tcp.hpp>

namespace fernwick::test {

void run_until_done(std::function<boost::asio::awaitable<void>(boost::asio::any_io_executor)> body,
                    std::chrono::seconds deadline) {
  boost::asio::io_context io;
  bool done = false;
  std::exception_ptr failure;
  boost::asio::co_spawn(io, body(io.get_executor()), [&](std::exception_ptr e) {
    done = true;
    failure = e;
  });
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done && std::chrono::steady_clock::now() < until) {
    io.run_one_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(done) << "the test body did not end in time";
  if (failure) std::rethrow_exception(failure);
}

std::uint16_t refused_port() {
  // Bound and never listening, for the whole test process: a connection is refused, and no other
  // test running beside this one can be given the port meanwhile, as a port let go again could.
  static const std::uint16_t port = [] {
    static boost::asio::io_context io;
    static boost::asio::ip::tcp::socket socket(io);
    socket.open(boost::asio::ip::tcp::v4());
    socket.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
    return socket.local_endpoint().port();
  }();
  return port;
}

}  // namespace fernwick::test
