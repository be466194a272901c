#include "app/coop_wiring.h"

#include "accounts/account_list.h"
#include "accounts/service/product_account.h"
#include "app/window_events.h"
#include "command/main_window.h"
#include "content/modpacks/modpack_install.h"
#include "content/providers/content_folders.h"
#include "content/providers/content_install.h"
#include "content/search/provider_for_source.h"
#include "coop/api/coop_addresses.h"
#include "coop/lobby/host_runtime.h"
#include "coop/lobby/lobby_candidates.h"
#include "coop/lobby/lobby_preparation.h"
#include "coop/lobby/lobby_service.h"
#include "coop/state/coop_state.h"
#include "coop/tunnel/tunnel_session.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "net/http/host_map.h"
#include "net/http/shared_client.h"

namespace fernwick::app {

namespace registry = installations::registry;

namespace {

namespace asio = boost::asio;

// A new installation for a lobby: its modpack version installed, else a plain one with the
// lobby's game version and loader.
asio::awaitable<registry::Installation> create_lobby_installation(coop::api::LobbyRuntime runtime) {
  if (const auto& pack = runtime.modpack) {
    content::modpacks::InstallModpackRequest request;
    request.source = pack->source;
    request.modpack_id = pack->project_id;
    request.modpack_name = pack->name;
    request.icon_url = pack->icon_url;
    request.version_id = pack->version_id;
    cancellation::CancelSender never_cancelled;
    auto installing = content::modpacks::install_modpack_impl(
        std::move(request), never_cancelled.token(), content::modpacks::process_modpack_context());
    co_return (co_await std::move(installing)).installation;
  }
  auto& service = registry::INSTALLATION_SERVICE.get();
  auto installation = registry::new_installation(coop::lobby::lobby_fallback_name(runtime),
                                                 runtime.mc_version, service.context());
  installation.modloader = coop::lobby::modloader_of_runtime(runtime);
  co_return service.create(std::move(installation));
}

coop::lobby::PreparationServices lobby_preparation_services() {
  coop::lobby::LobbyInstallations installations;
  installations.list = [] { return registry::INSTALLATION_SERVICE.get().list(); };
  installations.find = [](const std::string& id) {
    return registry::INSTALLATION_SERVICE.get().find(id);
  };
  installations.game_dir = [](const registry::Installation& installation) {
    return registry::installation_game_dir(installation,
                                           registry::INSTALLATION_SERVICE.get().context());
  };
  auto services = coop::lobby::preparation_over(std::move(installations));
  services.create_installation = [](const coop::api::LobbyRuntime& runtime) {
    return create_lobby_installation(runtime);
  };
  services.sources.provider =
      [](std::string_view source) -> const content::providers::ModificationProvider* {
    if (source != "modrinth" && source != "curseforge") return nullptr;
    return &content::search::provider_for_source(source);
  };
  services.sources.record_origin = [](const coop::api::ModRef& entry,
                                      const std::filesystem::path& folder,
                                      const content::providers::InstalledFile& installed) {
    content::providers::record_content_origin(
        folder, {installed.file_name,
                 {entry.project_id, entry.source, entry.version_id, std::nullopt, std::nullopt},
                 installed.version,
                 std::nullopt});
  };
  services.download_limit = [] {
    return static_cast<std::size_t>(content::providers::content_download_concurrency());
  };
  services.relay_suffix = std::string(coop::api::kPlayDomainSuffix);
  return services;
}

}  // namespace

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
  services.host_runtime = [](const std::string& id) {
    return coop::lobby::host_runtime_of(coop::lobby::LOBBY_PREPARATION.get().installations, id);
  };
  services.choose_installation = [](const coop::api::LobbyRuntime& runtime) {
    return coop::lobby::choose_lobby_installation(
        coop::lobby::LOBBY_PREPARATION.get().installations, runtime);
  };
  services.start_tunnel = [executor = services.executor, proxy = services.proxy](
                              coop::tunnel::TunnelTarget target,
                              std::shared_ptr<coop::tunnel::TunnelLobby> lobby) {
    return coop::state::TaskHandle::spawn(executor, "coop tunnel",
                                          [target = std::move(target), lobby = std::move(lobby),
                                           proxy](std::shared_ptr<coop::state::TaskControl>) {
                                            coop::tunnel::TunnelOptions options;
                                            options.proxy = proxy;
                                            return coop::tunnel::run_tunnel_session(
                                                target, lobby, std::move(options));
                                          });
  };
  coop::lobby::LOBBY_PREPARATION.try_emplace(lobby_preparation_services());
  auto coop = std::make_shared<coop::state::CoopState>(std::move(services));
  coop::state::COOP_STATE.try_emplace(coop);
  set_release_on_exit([coop] { return coop::lobby::release_lobby_on_exit(coop); });
}

}  // namespace fernwick::app
