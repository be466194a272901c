#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "coop/api/lobby_requests.h"
#include "coop/state/active_lobby.h"
#include "coop/state/lobby_state.h"
#include "coop/tunnel/tunnel_session.h"
#include "core/set_once.h"
#include "net/http/host_map.h"
#include "net/http/proxy_config.h"
#include "serde/json.h"

namespace fernwick::coop::state {

/// The signed-in product account as the co-op part sees it.
struct CoopAccount {
  std::string id;
  std::string nickname;
};

/// Starts the host's tunnel task for a detected LAN world. Called under the co-op lock: it only
/// schedules the task (as TaskHandle::spawn does) and runs none of it.
using TunnelStarter = std::function<TaskHandle(tunnel::TunnelTarget target,
                                               std::shared_ptr<tunnel::TunnelLobby> lobby)>;

/// What the co-op part uses of the rest of the launcher; the wiring fills it, tests fake it.
struct CoopServices {
  boost::asio::any_io_executor executor;
  /// A usable access token of the product account, refreshed when due; none without one.
  std::function<boost::asio::awaitable<std::optional<std::string>>()> ensure_token;
  /// Whether the account list holds a product account at all.
  std::function<bool()> has_account = [] { return false; };
  std::function<std::optional<CoopAccount>()> current_account = [] {
    return std::optional<CoopAccount>();
  };
  /// The road to the page: drops the event silently while there is no main window.
  std::function<void(std::string_view event, std::string payload_json)> emit;
  api::LobbyRequests requests;
  /// The lobby websocket's address, proxy (read at each connection) and host map.
  std::string socket_url;
  std::function<net::http::ProxyConfig()> proxy = [] { return net::http::ProxyConfig{}; };
  std::shared_ptr<const net::http::HostMap> host_map;
  /// Turns a wait of the co-op tasks (back-off with jitter, heartbeat, probe pause) into the
  /// wait actually made; tests shorten it.
  std::function<std::chrono::milliseconds(std::chrono::milliseconds)> pause =
      [](std::chrono::milliseconds wait) { return wait; };
  TunnelStarter start_tunnel;
  /// What the host reports of the installation with this id when it opens a lobby for it;
  /// none when no installation has that id.
  std::function<std::optional<api::LocalRuntime>(const std::string& installation_id)> host_runtime =
      [](const std::string&) { return std::optional<api::LocalRuntime>(); };
  /// The installation a joining player plays a lobby with, and what it runs; none without a
  /// fitting one.
  std::function<std::optional<std::pair<std::string, api::LocalRuntime>>(const api::LobbyRuntime&)>
      choose_installation = [](const api::LobbyRuntime&) {
        return std::optional<std::pair<std::string, api::LocalRuntime>>();
      };
};

/// The co-op state of the process: at most one lobby behind one lock, and the emitters of the
/// co-op events. The lock is a plain mutex held only for synchronous sections (a check, a
/// change and the emission of its events), never across a request or a wait, so the page sees
/// changes in the order they were made. Lock order: this lock, then the main window's.
class CoopState final : public tunnel::TunnelLobby, public std::enable_shared_from_this<CoopState> {
 public:
  explicit CoopState(CoopServices services);

  /// Runs `change` on the lobby slot under the lock and answers its result.
  template <class F>
  auto with_lobby(F&& change) {
    std::lock_guard lock(mutex_);
    return change(lobby_);
  }

  /// `lobby:state` with the state, null for none.
  void emit_lobby_state(const std::optional<LobbyState>& state) const;
  void emit_tunnel_state(const tunnel::TunnelState& state) const;
  template <class T>
  void emit_coop_event(std::string_view event, const T& payload) const {
    emit_json(event, serde::to_json(payload));
  }
  void emit_json(std::string_view event, std::string payload_json) const;

  /// The current lobby's state, or none.
  std::optional<LobbyState> get_lobby_state();
  /// Whether the current lobby has this session id.
  bool lobby_still_current(const std::string& session_id);

  boost::asio::awaitable<void> set_tunnel_state(std::string session_id,
                                                tunnel::TunnelState state) override;
  boost::asio::awaitable<bool> tunnel_still_wanted(std::string session_id,
                                                   std::uint16_t lan_port) override;

  [[nodiscard]] const CoopServices& services() const { return services_; }
  /// A wait of the co-op tasks after the services' pause rule.
  [[nodiscard]] std::chrono::milliseconds pause(std::chrono::milliseconds wait) const {
    return services_.pause(wait);
  }

 private:
  CoopServices services_;
  std::mutex mutex_;
  std::optional<ActiveLobby> lobby_;
};

/// Whether two tunnel states differ as the page would see it.
bool tunnel_state_changed(const tunnel::TunnelState& before, const tunnel::TunnelState& after);

/// The process's co-op state, filled once by the wiring.
inline constinit SetOnce<std::shared_ptr<CoopState>> COOP_STATE{"Co-op state not initialized",
                                                                "Co-op state already initialized"};

}  // namespace fernwick::coop::state
