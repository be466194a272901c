/*
 * Wraps one accepted socket: its head is read while listed as evictable, answers go out in pieces
 * that are each timed, and destruction closes it. An early end only shuts down and cancels, so the
 * pending operation completes and control returns to the owner. A cut from another thread travels
 * through RemoteCut's shared Target to the socket's executor, where the armed flag decides whether
 * it still applies.
 */
#include "net/loopback/loopback_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "net/loopback/connection_limits.h"
#include "net/loopback/loopback_http.h"

namespace fernwick::net::loopback {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

void cut_short(tcp::socket& socket) {
  boost::system::error_code ignored;
  // Cancelling alone would end only what is pending now; the shutdown also makes operations
  // started later fail.
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.cancel(ignored);
}

struct RemoteCut::Target : std::enable_shared_from_this<Target> {
  explicit Target(tcp::socket& socket) : socket(&socket), executor(socket.get_executor()) {}

  tcp::socket* socket;
  // Kept apart from the socket, so that asking for a cut from another thread never touches the
  // socket itself.
  asio::any_io_executor executor;
  bool armed = false;
};

RemoteCut::RemoteCut(tcp::socket& socket) : target_(std::make_shared<Target>(socket)) {}

std::function<void()> RemoteCut::arm() {
  target_->armed = true;
  // A bare pointer keeps the function small enough to be made without allocating, as it is
  // for every request; the target is held only once the cut is posted.
  return [target = target_.get()] {
    asio::post(target->executor, [target = target->shared_from_this()] {
      // Checked when the cut runs, not when it is posted: a disarm in between must win, as the
      // socket may have gone by then.
      if (target->armed) cut_short(*target->socket);
    });
  };
}

void RemoteCut::disarm() { target_->armed = false; }

std::function<bool()> RemoteCut::unread() const {
  return [socket = target_->socket] {
    boost::system::error_code error;
    // A failed query yields 0, so it counts as nothing unread.
    return socket->available(error) > 0;
  };
}

LoopbackConnection::LoopbackConnection(tcp::socket socket, std::shared_ptr<ConnectionLimits> limits)
    : socket_(std::move(socket)), limits_(std::move(limits)) {}

LoopbackConnection::~LoopbackConnection() {
  boost::system::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  socket_.close(ignored);
}

asio::awaitable<std::expected<std::string, HeadError>> LoopbackConnection::read_head(
    std::chrono::steady_clock::duration deadline) {
  // Listed until the coroutine ends. The eviction cuts directly, without a RemoteCut, so it must
  // run on this connection's own strand.
  ConnectionLimits::Waiting waiting(*limits_, [this] { cut_short(socket_); });
  co_return co_await read_loopback_head(socket_, deadline);
}

asio::awaitable<boost::system::error_code> LoopbackConnection::write(std::string_view bytes) {
  // The deadline counts from the last progress, not from the start, so a long answer to a
  // peer that reads steadily (a video played in a browser) never runs out of time.
  constexpr std::size_t kPiece = 64 * 1024;
  asio::steady_timer deadline(socket_.get_executor());
  while (!bytes.empty()) {
    // An answer of 150 KiB goes out as 64, 64 and 22 KiB, and each piece must be taken whole
    // within its own kWriteDeadline.
    const std::string_view piece = bytes.substr(0, kPiece);
    deadline.expires_after(kWriteDeadline);
    // The first to finish cancels the other. Errors come as values because a throwing write would
    // not count as finished, and the race would wait on for the timer.
    auto outcome = co_await (asio::async_write(socket_, asio::buffer(piece.data(), piece.size()),
                                               asio::as_tuple(asio::use_awaitable)) ||
                             deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
    // Part of the piece may have gone out already, so the answer cannot be resumed after this.
    if (outcome.index() == 1) co_return asio::error::timed_out;
    if (const auto [ec, written] = std::get<0>(outcome); ec) co_return ec;
    // Without an error async_write has sent the whole piece, so its count needs no look.
    bytes.remove_prefix(piece.size());
  }
  co_return boost::system::error_code();
}

asio::awaitable<void> LoopbackConnection::write_response(std::string_view status,
                                                         std::string_view content_type,
                                                         std::string_view body) {
  // Held in the coroutine's frame, as write() only views the bytes while it is suspended.
  const std::string response = format_loopback_response(status, content_type, body);
  co_await write(response);
}

}  // namespace fernwick::net::loopback
