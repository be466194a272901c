#include "support/run_async.h"

#include <boost/asio/ip/tcp.hpp>

namespace fernwick::test {

std::uint16_t refused_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();  // closed again when the acceptor goes
}

}  // namespace fernwick::test
