#include "game/tools/game_session.h"

#include <exception>

#include <fmt/format.h>

#include "core/log.h"
#include "net/http/request.h"

namespace fernwick::game::tools {

boost::asio::awaitable<std::optional<launch::GameSession>> fetch_game_session(
    std::string skins_base, std::string access_token) {
  net::http::RequestOptions options;
  options.url = fmt::format("{}/public/skins/{}", skins_base, "me/session");
  options.context = "skins: game session";
  options.bearer = std::move(access_token);
  try {
    co_return co_await net::http::request_json<launch::GameSession>(std::move(options));
  } catch (const std::exception& failure) {
    log::logger("skins").warn("skins: could not obtain a game session: {}", failure.what());
  }
  co_return std::nullopt;
}

}  // namespace fernwick::game::tools
