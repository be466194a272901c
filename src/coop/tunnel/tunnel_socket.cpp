/*
 * Carries the Yamux byte stream over the tunnel websocket, beside a keep-alive loop that pings and
 * watches for silence. Text messages are handled inside the read, so control frames take effect
 * only while the session is reading. Both sides share the time of the last arrival, the idle flag
 * and the turn to write. The flags have no lock, so the executor must run one step at a time.
 */
#include "coop/tunnel/tunnel_socket.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/error.hpp>

#include "coop/tunnel/tunnel_log.h"
#include "coop/tunnel/tunnel_messages.h"
#include "core/log.h"
#include "net/yamux/wake_signal.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;
using net::yamux::TransportEnd;
using Clock = std::chrono::steady_clock;

class TunnelSocket final : public net::yamux::Transport,
                           public std::enable_shared_from_this<TunnelSocket> {
 public:
  TunnelSocket(std::shared_ptr<net::websocket::WebSocket> socket, asio::any_io_executor executor,
               std::shared_ptr<bool> closed_by_server,
               std::function<void(std::uint32_t)> on_players, KeepAlive keep_alive)
      : socket_(std::move(socket)),
        closed_by_server_(std::move(closed_by_server)),
        on_players_(std::move(on_players)),
        keep_alive_(keep_alive),
        last_data_(std::make_shared<Clock::time_point>(Clock::now())),
        timer_(executor),
        writer_(executor) {}

  // Kept apart from the constructor because shared_from_this needs a shared_ptr that already owns
  // the object.
  void start(const asio::any_io_executor& executor) {
    // Control frames reset the silence too, so a session without traffic lives on while they
    // arrive. The weak pointer lets the handler outlive this object.
    socket_->on_control([last_data = std::weak_ptr(last_data_)](auto, std::string_view) {
      if (auto last = last_data.lock()) *last = Clock::now();
    });
    asio::co_spawn(
        executor, [self = shared_from_this()] { return self->keep_alive(); }, asio::detached);
  }

  asio::awaitable<std::expected<std::string, TransportEnd>> read() override {
    for (;;) {
      if (idle_) co_return std::unexpected(TransportEnd{true, idle_text()});
      auto message = co_await socket_->read();
      // The keep-alive loop's abort ends a pending read; checking the flag first reports the
      // silence instead of the abort's own error.
      if (idle_) co_return std::unexpected(TransportEnd{true, idle_text()});
      *last_data_ = Clock::now();
      if (!message) {
        if (message.error().closed || is_end_of_stream(message.error())) {
          co_return std::unexpected(TransportEnd{false, "the tunnel server closed the connection"});
        }
        co_return std::unexpected(TransportEnd{true, message.error().message});
      }
      if (!message->text) {
        if (message->data.empty()) continue;
        co_return std::move(message->data);
      }
      auto frame = deserialize_control_frame(message->data);
      if (!frame) {
        tunnel_log().warn("coop: unparseable control frame: {}", frame.error());
      } else if (frame->type == "session_closed") {
        *closed_by_server_ = true;
        // The flag is set before the stream ends, so the reconnect loop finds it once the session
        // is over.
        co_return std::unexpected(TransportEnd{false, "session closed by server"});
      } else if (frame->type == "players") {
        if (frame->count) on_players_(*frame->count);
      } else {
        tunnel_log().warn("coop: unknown control frame type: {}", frame->type);
      }
    }
  }

  asio::awaitable<std::optional<std::string>> write(std::string bytes) override {
    // The turn is held until the send completes, so a ping cannot start in the middle of it.
    co_await writer_.take();
    auto error = co_await socket_->send_binary(std::move(bytes));
    writer_.give();
    co_return error;
  }

  void close() override {
    if (closed_) return;
    // Set before the cancel, so that the woken keep-alive loop sees it and ends without another
    // ping.
    closed_ = true;
    timer_.cancel();
    socket_->abort();
  }

 private:
  [[nodiscard]] std::string idle_text() const {
    return fmt::format("no data from tunnel server for {}s", keep_alive_.idle_limit.count());
  }

  // The spawned lambda keeps the object alive until this loop ends: on close, at the idle limit or
  // after a failed ping.
  asio::awaitable<void> keep_alive() {
    auto next_tick = Clock::now();
    while (!closed_) {
      timer_.expires_at(next_tick);
      boost::system::error_code ignored;
      co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      if (closed_) co_return;
      const auto now = Clock::now();
      // A late tick is not made up: the next comes one period after it.
      next_tick = now + keep_alive_.period;
      // Silence is noticed only on a tick: with the defaults and nothing arriving after the start,
      // the tick at 80 s still pings and the one at 100 s gives up.
      if (now - *last_data_ >= keep_alive_.idle_limit) {
        idle_ = true;
        socket_->abort();
        co_return;
      }
      co_await writer_.take();
      // The socket may have been closed during the wait for the turn, which is passed on before
      // leaving.
      if (closed_) {
        writer_.give();
        co_return;
      }
      auto ping = socket_->ping(std::string());
      auto error = co_await std::move(ping);
      writer_.give();
      if (error) co_return;  // the read sees the broken connection
    }
  }

  std::shared_ptr<net::websocket::WebSocket> socket_;
  std::shared_ptr<bool> closed_by_server_;
  std::function<void(std::uint32_t)> on_players_;
  KeepAlive keep_alive_;
  std::shared_ptr<Clock::time_point> last_data_;
  asio::steady_timer timer_;
  // The websocket takes one write at a time: Yamux frames, text and pings.
  net::yamux::TakeTurns writer_;
  bool closed_ = false;
  bool idle_ = false;
};

}  // namespace

// Recognizes an end without a close by comparing the message with the texts of Asio's and Beast's
// end-of-stream errors, so it matches only while those texts arrive unchanged.
bool is_end_of_stream(const net::websocket::StreamEnd& end) {
  static const std::string eof = asio::error::make_error_code(asio::error::eof).message();
  static const std::string http_end =
      boost::beast::http::make_error_code(boost::beast::http::error::end_of_stream).message();
  return !end.closed && (end.message == eof || end.message == http_end);
}

std::shared_ptr<net::yamux::Transport> new_tunnel_socket(
    const asio::any_io_executor& executor, std::shared_ptr<net::websocket::WebSocket> socket,
    std::shared_ptr<bool> closed_by_server, std::function<void(std::uint32_t)> on_players,
    KeepAlive keep_alive) {
  auto tunnel = std::make_shared<TunnelSocket>(
      std::move(socket), executor, std::move(closed_by_server), std::move(on_players), keep_alive);
  tunnel->start(executor);
  return tunnel;
}

}  // namespace fernwick::coop::tunnel
