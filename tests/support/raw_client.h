#pragma once

// Blocking loopback client for tests of the launcher's own listeners: sends exact bytes and
// collects every byte of the answer until the server closes.

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace fernwick::test {

inline std::string read_until_closed(boost::asio::ip::tcp::socket& socket) {
  std::string answer;
  char chunk[4096];
  for (;;) {
    boost::system::error_code ec;
    const std::size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
    answer.append(chunk, n);
    if (ec) break;
  }
  return answer;
}

inline boost::asio::ip::tcp::socket connect_loopback(boost::asio::io_context& io,
                                                     std::uint16_t port) {
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
  return socket;
}

/// Sends `request` in one write and answers everything the server sent before closing.
inline std::string exchange(std::uint16_t port, std::string_view request) {
  boost::asio::io_context io;
  auto socket = connect_loopback(io, port);
  boost::asio::write(socket, boost::asio::buffer(request));
  return read_until_closed(socket);
}

/// Sends `request`, closes the sending side (the server sees the end of the stream) and answers
/// everything the server sent before closing.
inline std::string exchange_and_close(std::uint16_t port, std::string_view request) {
  boost::asio::io_context io;
  auto socket = connect_loopback(io, port);
  boost::asio::write(socket, boost::asio::buffer(request));
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send);
  return read_until_closed(socket);
}

}  // namespace fernwick::test
