#include "game/tools/auth_choice.h"

#include "core/log.h"

namespace fernwick::game::tools {

using launch::GameError;
using launch::GameErrorKind;

boost::asio::awaitable<std::expected<launch::AuthChoice, GameError>> choose_auth(
    launch::AccountKind kind, const AuthServices& services) {
  launch::AuthChoice choice;
  if (kind != launch::AccountKind::kFernwick) co_return choice;
  const auto token = co_await services.session_token();
  if (token) choice.session = co_await services.fetch_session(*token);
  if (!choice.session) {
    if (!services.has_product_account()) {
      co_return std::unexpected(
          GameError(GameErrorKind::kLocalized, "game.error.fernwickSessionUnavailable"));
    }
    log::logger("game::bootstrap::builder")
        .warn("Fernwick session unavailable; starting offline — servers will refuse this account");
    choice.offline_fallback = true;
    co_return choice;
  }
  const auto agent = co_await services.ensure_agent();
  if (!agent) {
    co_return std::unexpected(
        GameError(GameErrorKind::kLocalized, "game.error.authlibUnavailable"));
  }
  choice.agent_jar = agent->string();
  choice.agent_api_root = services.agent_api_root;
  co_return choice;
}

}  // namespace fernwick::game::tools
