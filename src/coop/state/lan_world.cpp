/*
 * Ties the host's tunnel to the life of its LAN world. A detected world fills the lobby's port,
 * tunnel task and watcher task together; the watcher then probes the port and, once the world is
 * gone, clears them again, as the exit of the host's game does. Each change is made under the
 * co-op lock, after a check that the lobby in the slot is still the one meant, and its events are
 * emitted before the lock is released.
 */
#include "coop/state/lan_world.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"

namespace fernwick::coop::state {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
// Waits made with this token answer their error as a value instead of throwing, so a refused
// connection is an ordinary result.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

constexpr auto kProbePause = std::chrono::milliseconds(5000);
constexpr auto kProbeTimeout = std::chrono::milliseconds(2000);
constexpr int kFailedProbesToEnd = 3;

spdlog::logger& logger() { return log::logger("coop"); }

// Whether 127.0.0.1:port accepts a connection within the time-out.
asio::awaitable<bool> probe(std::uint16_t port, std::chrono::milliseconds timeout) {
  using namespace asio::experimental::awaitable_operators;
  auto executor = co_await asio::this_coro::executor;
  asio::ip::tcp::socket socket(executor);
  asio::steady_timer timer(executor, timeout);
  const asio::ip::tcp::endpoint target(asio::ip::make_address_v4("127.0.0.1"), port);
  // Whichever ends first cancels the other. A refusal also counts as an end, so it answers false
  // through index 0 without waiting out the timer.
  auto outcome = co_await (socket.async_connect(target, kNoThrow) || timer.async_wait(kNoThrow));
  if (outcome.index() != 0) co_return false;
  const auto [error] = std::get<0>(outcome);
  co_return !error;
}

}  // namespace

void on_lan_world_detected(const std::shared_ptr<CoopState>& coop,
                           const std::string& installation_id, std::uint16_t port) {
  coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || !lobby->is_host() || lobby->installation_id != installation_id) return;
    logger().info("coop: LAN world detected on port {}", port);
    tunnel::TunnelTarget target{lobby->tunnel_control_url, lobby->session_id, *lobby->host_token,
                                port};
    lobby->lan_port = port;
    lobby->tunnel = {.kind = tunnel::TunnelState::Kind::kConnecting};
    // The old tunnel is cancelled before its slot is refilled: dropping the handle alone would
    // leave its task running beside the new one.
    if (auto old = std::exchange(lobby->tunnel_task, std::nullopt)) old->cancel();
    if (coop->services().start_tunnel) {
      lobby->tunnel_task = coop->services().start_tunnel(std::move(target), coop);
    }
    if (auto old = std::exchange(lobby->lan_watch_task, std::nullopt)) old->cancel();
    lobby->lan_watch_task = TaskHandle::spawn(
        coop->services().executor, "coop LAN watch",
        [coop, session_id = lobby->session_id, port](std::shared_ptr<TaskControl> control) {
          // The coroutine takes its arguments by value, so they live on in its frame after this
          // lambda is gone.
          return watch_lan_world(coop, std::move(control), session_id, port);
        });
    coop->emit_tunnel_state(lobby->tunnel);
    coop->emit_lobby_state(lobby_state_snapshot(*lobby));
  });
}

void notify_lan_world(const std::shared_ptr<CoopState>& coop, std::string installation_id,
                      std::uint16_t port) {
  asio::post(coop->services().executor, [coop, id = std::move(installation_id), port] {
    on_lan_world_detected(coop, id, port);
  });
}

asio::awaitable<void> watch_lan_world(std::shared_ptr<CoopState> coop,
                                      std::shared_ptr<TaskControl> control, std::string session_id,
                                      std::uint16_t port) {
  int failures = 0;
  asio::steady_timer pause(co_await asio::this_coro::executor);
  for (;;) {
    pause.expires_after(coop->pause(kProbePause));
    co_await pause.async_wait(asio::use_awaitable);
    if (!co_await coop->tunnel_still_wanted(session_id, port)) co_return;
    if (co_await probe(port, coop->pause(kProbeTimeout))) {
      failures = 0;
      continue;
    }
    // With unshortened waits, a world that closes just after a good probe and then refuses
    // connections is given up about 15 s later: failures 1 and 2 go on, the third leaves the loop.
    // One success sets the count back to 0.
    if (++failures < kFailedProbesToEnd) continue;
    break;
  }
  // The flag is set as soon as a cancel is asked for, perhaps during the last probe, and no
  // further wait follows here that would end the coroutine.
  if (control->cancelled()) co_return;
  coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
    // The world may have reopened on another port since the last check: a watcher of port 50000
    // must not stop the tunnel of port 50001.
    if (!lobby || lobby->session_id != session_id || lobby->lan_port != port) return;
    logger().info("coop: LAN world on port {} is gone, stopping the tunnel", port);
    lobby->lan_port.reset();
    if (auto tunnel_task = std::exchange(lobby->tunnel_task, std::nullopt)) tunnel_task->cancel();
    // Dropped without a cancel, since this is the handle of the task now running, which is about
    // to end by itself.
    lobby->lan_watch_task.reset();
    lobby->tunnel = {};
    coop->emit_tunnel_state(lobby->tunnel);
    coop->emit_lobby_state(lobby_state_snapshot(*lobby));
  });
}

void on_game_started(const std::shared_ptr<CoopState>& coop, const std::string& installation_id) {
  coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->installation_id != installation_id) return;
    lobby->game_running = true;
    coop->emit_lobby_state(lobby_state_snapshot(*lobby));
  });
}

void on_game_exited(const std::shared_ptr<CoopState>& coop, const std::string& installation_id) {
  coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->installation_id != installation_id) return;
    lobby->game_running = false;
    // In a joined player's lobby only the running flag changes.
    if (lobby->is_host()) {
      logger().info("coop: game exited, tearing down tunnel");
      lobby->lan_port.reset();
      if (auto task = std::exchange(lobby->tunnel_task, std::nullopt)) task->cancel();
      if (auto task = std::exchange(lobby->lan_watch_task, std::nullopt)) task->cancel();
      lobby->tunnel = {};
      coop->emit_tunnel_state(lobby->tunnel);
    }
    coop->emit_lobby_state(lobby_state_snapshot(*lobby));
  });
}

}  // namespace fernwick::coop::state
