#include "coop/tunnel/tunnel_session.h"

#include <deque>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "coop/tunnel/tunnel_address.h"
#include "coop/tunnel/tunnel_backoff.h"
#include "coop/tunnel/tunnel_log.h"
#include "coop/tunnel/tunnel_messages.h"
#include "coop/tunnel/tunnel_thread.h"
#include "core/log.h"
#include "net/http/shared_client.h"
#include "net/websocket/reconnect_jitter.h"
#include "net/websocket/websocket.h"
#include "net/yamux/frame.h"
#include "net/yamux/session.h"
#include "net/yamux/wake_signal.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;
namespace websocket = net::websocket;
using Clock = std::chrono::steady_clock;

TunnelState connected(std::uint32_t players) {
  return {TunnelState::Kind::kConnected, players, {}};
}
TunnelState failed(std::string reason) {
  return {TunnelState::Kind::kFailed, 0, std::move(reason)};
}

/// Records "players" counts one after another, in the order the frames came, so that a later
/// count never lands before an earlier one.
class PlayerReports : public std::enable_shared_from_this<PlayerReports> {
 public:
  PlayerReports(asio::any_io_executor executor, std::shared_ptr<TunnelLobby> lobby,
                std::string session_id)
      : executor_(std::move(executor)),
        lobby_(std::move(lobby)),
        session_id_(std::move(session_id)),
        idle_signal_(executor_) {}

  void report(std::uint32_t players) {
    pending_.push_back(players);
    if (running_) return;
    running_ = true;
    asio::co_spawn(
        executor_, [self = shared_from_this()] { return self->drain(); }, asio::detached);
  }

  /// Drops the counts not yet recorded and waits for the one being recorded.
  asio::awaitable<void> settle() {
    pending_.clear();
    while (running_) co_await idle_signal_.wait();
  }

 private:
  asio::awaitable<void> drain() {
    while (!pending_.empty()) {
      const std::uint32_t players = pending_.front();
      pending_.pop_front();
      try {
        co_await lobby_->set_tunnel_state(session_id_, connected(players));
      } catch (const std::exception& e) {
        tunnel_log().warn("coop: failed to record the tunnel's players: {}", e.what());
      }
    }
    running_ = false;
    idle_signal_.notify();
  }

  asio::any_io_executor executor_;
  std::shared_ptr<TunnelLobby> lobby_;
  std::string session_id_;
  std::deque<std::uint32_t> pending_;
  bool running_ = false;
  net::yamux::WakeSignal idle_signal_;
};

net::yamux::SessionConfig tunnel_yamux_config() {
  net::yamux::SessionConfig config;
  config.role = net::yamux::Role::kClient;
  config.max_streams = 512;
  config.max_frame_data = 16 * 1024;
  config.connection_receive_window = 1ull << 30;
  // The protocol's initial window and no more: a deeper one lets the tunnel server run
  // megabytes ahead of what comes back, parked in stream and socket buffers while the replies
  // it waits for starve (measured in bench/coop/README.md).
  config.stream_receive_window = net::yamux::kInitialStreamWindow;
  return config;
}

struct Attempt {
  const TunnelTarget& target;
  const std::shared_ptr<TunnelLobby>& lobby;
  const TunnelOptions& options;
  const std::shared_ptr<bool>& closed_by_server;
  const std::shared_ptr<PlayerReports>& reports;

  /// One connection, from the upgrade to the session's end; always ends with an error text.
  asio::awaitable<std::string> run() {
    const auto executor = co_await asio::this_coro::executor;
    websocket::ConnectOptions connect;
    connect.url = target.tunnel_control_url;
    connect.proxy = options.proxy ? options.proxy() : net::http::current_http_settings().proxy;
    connect.host_map = options.host_map ? options.host_map : net::http::process_host_map();
    // A batch of frames goes out as one websocket frame and one write.
    connect.write_buffer = tunnel_yamux_config().transport_write_limit;
    auto opened = co_await websocket::WebSocket::connect(std::move(connect));
    if (!opened) {
      const bool upgrade = opened.error().stage == websocket::ConnectFailure::Stage::kUpgrade;
      co_return fmt::format("{}: {}", upgrade ? "upgrade" : "connect", opened.error().message);
    }
    auto socket = std::move(*opened);

    if (auto error =
            co_await socket->send_text(auth_message(target.host_token, target.session_id))) {
      co_return fmt::format("auth send: {}", *error);
    }
    // The answer has a deadline of its own: a server that only pings does not hold the task.
    auto timed_out = std::make_shared<bool>(false);
    asio::steady_timer deadline(executor, options.auth_timeout);
    deadline.async_wait([timed_out, weak = std::weak_ptr(socket)](boost::system::error_code error) {
      if (error) return;
      *timed_out = true;
      if (auto open = weak.lock()) open->abort();
    });
    auto reply = co_await socket->read();
    deadline.cancel();
    if (*timed_out) {
      co_return fmt::format("auth reply: no answer within {}ms", options.auth_timeout.count());
    }
    if (!reply) {
      if (reply.error().closed) co_return "unexpected non-text auth reply";
      if (is_end_of_stream(reply.error())) co_return "connection closed during auth";
      co_return fmt::format("auth reply: {}", reply.error().message);
    }
    if (!reply->text) co_return "unexpected non-text auth reply";
    auto auth = deserialize_auth_reply(reply->data);
    if (!auth) co_return fmt::format("auth reply parse: {}", auth.error());
    if (auth->type != "auth_ok") {
      co_return fmt::format("auth rejected: {}", auth->message.value_or(auth->type));
    }

    tunnel_log().info("coop: tunnel authenticated, session up");
    co_await lobby->set_tunnel_state(target.session_id, connected(0));

    auto transport = new_tunnel_socket(
        executor, socket, closed_by_server,
        [reports = reports](std::uint32_t players) { reports->report(players); },
        options.keep_alive);
    net::yamux::Session session(executor, std::move(transport), tunnel_yamux_config());
    for (;;) {
      auto stream = co_await session.accept();
      if (!stream) {
        if (stream.error().failed) co_return fmt::format("yamux: {}", stream.error().message);
        co_return "tunnel closed by server";
      }
      // The relays run on the tunnel thread beside the session: handing every frame and every
      // local read to another thread cost more than the copies themselves (docs/coop-tunnel.md).
      asio::co_spawn(
          executor,
          forward_tunnel_stream(std::move(*stream), target.lan_port, options.preamble_timeout),
          asio::detached);
    }
  }
};

asio::awaitable<void> sleep_for(Clock::duration wait) {
  asio::steady_timer timer(co_await asio::this_coro::executor, wait);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<void> run_attempts(TunnelTarget target, std::shared_ptr<TunnelLobby> lobby,
                                   TunnelOptions options) {
  const auto executor = co_await asio::this_coro::executor;
  auto closed_by_server = std::make_shared<bool>(false);
  auto reports = std::make_shared<PlayerReports>(executor, lobby, target.session_id);
  std::chrono::nanoseconds backoff = kFirstBackoff;
  for (;;) {
    const auto started = Clock::now();
    // Named, not a temporary inside the co_await: g++ 12 mishandles those.
    Attempt attempt{target, lobby, options, closed_by_server, reports};
    const std::string error = co_await attempt.run();
    tunnel_log().warn("coop: tunnel connection ended: {}", error);
    co_await reports->settle();
    backoff = next_tunnel_backoff(backoff, Clock::now() - started);

    if (*closed_by_server) {
      tunnel_log().info("coop: session closed by server, not reconnecting");
      co_await lobby->set_tunnel_state(target.session_id, failed("session_closed"));
      co_return;
    }
    if (!co_await lobby->tunnel_still_wanted(target.session_id, target.lan_port)) co_return;
    co_await lobby->set_tunnel_state(target.session_id, failed("reconnecting"));
    const auto wait = backoff + net::websocket::reconnect_jitter(std::chrono::system_clock::now());
    co_await sleep_for(std::chrono::duration_cast<Clock::duration>(wait * options.backoff_scale));
    if (!co_await lobby->tunnel_still_wanted(target.session_id, target.lan_port)) co_return;
  }
}

}  // namespace

asio::awaitable<void> run_tunnel_session(TunnelTarget target, std::shared_ptr<TunnelLobby> lobby,
                                         TunnelOptions options) {
  if (auto refused = refuse_tunnel_url(target.tunnel_control_url)) {
    tunnel_log().warn("coop: {}", *refused);
    co_await lobby->set_tunnel_state(target.session_id, failed("tunnel_url_refused"));
    co_return;
  }
  // The session, its socket and the relays run on the tunnel thread.
  co_await run_on_tunnel_thread(
      run_attempts(std::move(target), std::move(lobby), std::move(options)));
}

asio::awaitable<void> run_tunnel_session(TunnelTarget target, std::shared_ptr<TunnelLobby> lobby) {
  return run_tunnel_session(std::move(target), std::move(lobby), TunnelOptions{});
}

}  // namespace fernwick::coop::tunnel
