// The accounts a launch reads: the current one (refreshed first), its game session and agent,
// and its play time.
#include "accounts/account_list.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "accounts/service/product_account.h"
#include "app/launch_neighbours.h"
#include "game/process/play_time.h"
#include "game/session/launch_account.h"
#include "game/tools/auth_choice.h"
#include "game/tools/authlib_injector.h"
#include "game/tools/game_session.h"
#include "settings/endpoints.h"
#include "skins/client/skins_endpoint.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
namespace steps = game::launch::steps;
using game::launch::GameError;

// The launch refresh renews the Microsoft accounts that need it first, so the current one
// carries a fresh game token (or its invalid mark).
asio::awaitable<std::expected<steps::LaunchAccount, std::string>> current_account() {
  if (auto* microsoft = accounts::microsoft::MICROSOFT_ACCOUNTS.try_get()) {
    co_await microsoft->refresh().refresh_accounts();
  }
  try {
    co_return game::session::launch_account_of(accounts::PROFILES_CONFIG.get().current_profile());
  } catch (const std::exception& failure) {
    co_return std::unexpected(std::string(failure.what()));
  }
}

void credit_account(const std::string& unique_id, serde::uint128 elapsed) {
  std::string error;
  const auto id = serde::Uuid::parse(unique_id, error);
  if (!id || !accounts::PROFILES_CONFIG.is_set()) return;
  accounts::PROFILES_CONFIG.get().add_played_time(
      *id, [elapsed](std::int64_t total) { return game::process::add_played(total, elapsed); });
}

// The game session of an account of our own service comes from our skin service (the account's
// token goes only to an https one), and the agent that carries it into the game from its pinned
// release.
asio::awaitable<std::optional<game::launch::GameSession>> fetch_product_game_session(
    std::string token) {
  const std::string base = skins::client::skins_api_base();
  if (!skins::client::may_carry_token(base)) co_return std::nullopt;
  co_return co_await game::tools::fetch_game_session(base, std::move(token));
}

asio::awaitable<std::expected<std::optional<game::launch::AuthChoice>, GameError>> choose_auth(
    const steps::LaunchAccount& account) {
  game::tools::AuthServices services;
  services.session_token = []() -> asio::awaitable<std::optional<std::string>> {
    auto* product = accounts::service::FERNWICK_ACCOUNT.try_get();
    if (product == nullptr) co_return std::nullopt;
    co_return co_await product->session().ensure_session();
  };
  services.has_product_account = [] {
    return accounts::PROFILES_CONFIG.is_set() &&
           accounts::PROFILES_CONFIG.get().find_fernwick().has_value();
  };
  services.fetch_session = &fetch_product_game_session;
  services.ensure_agent = [] {
    game::tools::AgentSource source{
        {settings::authlib_injector_url(), std::string(settings::kAuthlibInjectorSha256)},
        settings::authlib_injector_path()};
    return game::tools::ensure_authlib_injector(std::move(source));
  };
  services.agent_api_root = skins::client::skins_api_base() + "/";
  auto choice = co_await game::tools::choose_auth(account.identity.kind, services);
  if (!choice) co_return std::unexpected(std::move(choice.error()));
  co_return std::optional<game::launch::AuthChoice>(std::move(*choice));
}

class LauncherAccounts final : public steps::LaunchAccounts {
 public:
  asio::awaitable<std::expected<steps::LaunchAccount, std::string>> current_account() override {
    return app::current_account();
  }
  asio::awaitable<std::expected<std::optional<game::launch::AuthChoice>, GameError>> choose_auth(
      const steps::LaunchAccount& account) override {
    return app::choose_auth(account);
  }
  void credit_account(const std::string& unique_id, serde::uint128 elapsed) override {
    app::credit_account(unique_id, elapsed);
  }
};

}  // namespace

steps::LaunchAccounts& launch_accounts() {
  static LauncherAccounts accounts;
  return accounts;
}

}  // namespace fernwick::app
