#pragma once

// Blocking loopback client for tests of the launcher's own listeners: sends exact bytes and
// collects every byte of the answer until the server closes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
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

/// A loopback connection whose reads give up after a bounded wait, for servers that must
/// answer before the client has sent everything.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) : socket_(connect_loopback(io_, port)) {}

  void write(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

  /// The bytes of one read, or nothing when none came within `limit` (or the peer closed).
  std::optional<std::string> read_some_within(std::chrono::milliseconds limit) {
    std::optional<std::string> got;
    read_within(limit, [&](std::string_view bytes, bool closed) {
      if (!closed) got = std::string(bytes);
      return true;
    });
    return got;
  }

  /// Everything until the peer closes, or nothing when it did not close within `limit`.
  std::optional<std::string> read_until_closed_within(std::chrono::milliseconds limit) {
    std::string all;
    const bool closed = read_within(limit, [&](std::string_view bytes, bool end) {
      all += bytes;
      return end;
    });
    return closed ? std::optional<std::string>(all) : std::nullopt;
  }

 private:
  // Reads until `done(bytes, closed)` answers true; false when the time ran out first.
  template <class Done>
  bool read_within(std::chrono::milliseconds limit, Done done) {
    bool finished = false;
    char chunk[4096];
    std::function<void()> next = [&] {
      socket_.async_read_some(boost::asio::buffer(chunk),
                              [&](const boost::system::error_code& ec, std::size_t n) {
                                if (ec == boost::asio::error::operation_aborted) return;
                                if (done(std::string_view(chunk, n), bool(ec)) || ec) {
                                  finished = true;
                                  return;
                                }
                                next();
                              });
    };
    next();
    io_.restart();
    io_.run_for(limit);
    if (!finished) {
      socket_.cancel();
      io_.restart();
      io_.run();
    }
    return finished;
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
};

}  // namespace fernwick::test
