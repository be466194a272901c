#include "app/coop_wiring.h"

#include "accounts/account_list.h"
#include "accounts/service/product_account.h"
#include "app/window_events.h"
#include "command/main_window.h"
#include "coop/api/coop_addresses.h"
#include "coop/lobby/host_runtime.h"
#include "coop/lobby/lobby_service.h"
#include "coop/state/coop_state.h"
#include "coop/tunnel/tunnel_session.h"
#include "installations/registry/installation_service.h"
#include "net/http/host_map.h"
#include "net/http/shared_client.h"

namespace fernwick::app {

namespace registry = installations::registry;

void wire_coop(boost::asio::any_io_executor executor) {
  coop::state::CoopServices services;
  services.executor = std::move(executor);
  services.ensure_token = []() -> boost::asio::awaitable<std::optional<std::string>> {
    co_return co_await accounts::service::FERNWICK_ACCOUNT.get().session().ensure_session();
  };
  services.has_account = [] { return accounts::PROFILES_CONFIG.get().find_fernwick().has_value(); };
  services.current_account = []() -> std::optional<coop::state::CoopAccount> {
    auto profile = accounts::PROFILES_CONFIG.get().find_fernwick();
    if (!profile) return std::nullopt;
    auto view = accounts::service::fernwick_account_view(*profile);
    return coop::state::CoopAccount{view.id, view.nickname};
  };
  // Co-op events before the main window exists are dropped without a word.
  services.emit = [](std::string_view event, std::string payload) {
    if (auto* window = command::MAIN_WINDOW.try_get()) (*window)->emit(event, std::move(payload));
  };
  services.socket_url = std::string(coop::api::kCoopSocketUrl);
  services.proxy = [] { return net::http::current_http_settings().proxy; };
  services.host_map = net::http::process_host_map();
  services.host_runtime = [](const std::string& id) -> std::optional<coop::api::LobbyRuntime> {
    auto installation = registry::INSTALLATION_SERVICE.get().find(id);
    if (!installation) return std::nullopt;
    return coop::lobby::host_runtime(*installation);
  };
  services.start_tunnel = [executor = services.executor](
                              coop::tunnel::TunnelTarget target,
                              std::shared_ptr<coop::tunnel::TunnelLobby> lobby) {
    return coop::state::TaskHandle::spawn(executor, "coop tunnel",
                                          [target = std::move(target), lobby = std::move(lobby)](
                                              std::shared_ptr<coop::state::TaskControl>) {
                                            return coop::tunnel::run_tunnel_session(target, lobby);
                                          });
  };
  auto coop = std::make_shared<coop::state::CoopState>(std::move(services));
  coop::state::COOP_STATE.try_emplace(coop);
  set_release_on_exit([coop] { return coop::lobby::release_lobby_on_exit(coop); });
}

}  // namespace fernwick::app
