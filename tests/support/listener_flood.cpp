/*
 * Holds many idle connections open against a loopback listener and runs such a listener in a
 * forked child, so each side has its own descriptor table. The child comes first, since its port
 * is what the floods connect to. A flood connects and writes with blocking calls in its
 * constructor and runs its io_context only while it waits for the closes. flood_around_deadline
 * joins the two, hanging up at a shifting moment and reporting how the child fared.
 */
#include "support/listener_flood.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <thread>

#include <boost/asio/write.hpp>

#include "support/raw_client.h"

namespace fernwick::test {

namespace asio = boost::asio;
using asio::ip::tcp;

IdleFlood::IdleFlood(std::uint16_t port, std::size_t count, std::string_view bytes) {
  const tcp::endpoint listener(asio::ip::make_address_v4("127.0.0.1"), port);
  sockets_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    tcp::socket socket(io_);
    boost::system::error_code ec;
    socket.connect(listener, ec);
    if (ec) break;
    // An error here is left in ec and the socket is kept, so size() counts it and the later read
    // meets its end.
    asio::write(socket, asio::buffer(bytes), ec);  // a connection the listener dropped at once
    sockets_.push_back(std::move(socket));
  }
}

bool IdleFlood::wait_until_all_closed(std::chrono::milliseconds limit) {
  std::size_t closed = 0;
  std::vector<std::array<char, 512>> buffers(sockets_.size());
  // The handlers refer to this function object and to the locals above, so none may be pending
  // when the method returns.
  std::function<void(std::size_t)> read = [&](std::size_t i) {
    sockets_[i].async_read_some(asio::buffer(buffers[i]),
                                [&, i](const boost::system::error_code& ec, std::size_t) {
                                  if (ec == asio::error::operation_aborted) return;
                                  if (ec) {
                                    ++closed;
                                    return;
                                  }
                                  // Bytes that arrive are dropped and the read is started again,
                                  // because only an error or the end of the stream counts as
                                  // closed.
                                  read(i);
                                });
  };
  for (std::size_t i = 0; i < sockets_.size(); ++i) read(i);
  io_.restart();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (closed < sockets_.size() && std::chrono::steady_clock::now() < deadline) {
    // Short slices let the loop look at the count and the deadline about every 50 ms.
    io_.run_for(std::chrono::milliseconds(50));
  }
  for (auto& socket : sockets_) {
    boost::system::error_code ignored;
    socket.cancel(ignored);
  }
  // Runs the cancelled handlers to their end while the locals they use still exist.
  io_.restart();
  io_.run();
  return closed == sockets_.size();
}

std::optional<std::string> exchange_within(std::uint16_t port, std::string_view request,
                                           std::chrono::milliseconds limit) {
  RawConnection connection(port);
  connection.write(request);
  return connection.read_until_closed_within(limit);
}

std::string flood_around_deadline(ListenerChild& child, std::string_view head,
                                  std::chrono::milliseconds deadline) {
  for (int round = 0; round < 16 && child.state() == "running"; ++round) {
    IdleFlood flood(child.port(), 1000, head);
    // Round 8 sleeps for exactly the deadline (40 - 5 * 8 = 0). The flood's destructor closes its
    // sockets when the loop body ends.
    std::this_thread::sleep_for(deadline - std::chrono::milliseconds(40 - 5 * round));
  }
  return child.state();
}

ListenerChild::ListenerChild(std::uint64_t file_limit, const std::function<std::uint16_t()>& start)
    : child_([file_limit, &start] {
        if (file_limit != 0) {
          rlimit limit{};
          ::getrlimit(RLIMIT_NOFILE, &limit);
          // Only the soft limit changes. A value above the hard limit makes setrlimit fail, and
          // the child exits with 3.
          limit.rlim_cur = static_cast<rlim_t>(file_limit);
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
        }
        return std::to_string(start());
      }) {
  if (const auto answer = child_.answer()) {
    std::from_chars(answer->data(), answer->data() + answer->size(), port_);
  }
  // The port stays 0 when no answer came or it did not parse, so 0 marks a failed start.
  if (port_ == 0) throw std::runtime_error("the listener child did not start: " + state());
}

}  // namespace fernwick::test
