#include "game/tools/game_session.h"

#include <exception>

#include <fmt/format.h>

#include "core/log.h"
#include "net/http/request.h"
#include "net/http/status_text.h"

namespace fernwick::game::tools {
namespace {

// The answer of this endpoint carries the session's token, so a failure that holds the answer
// (a refusal, a body that does not read as a session) is told by its status and length alone:
// neither the body nor the reader's text, which may quote it, reaches the log.
std::string failure_text(const net::http::HttpRequestError& failure) {
  using Kind = net::http::HttpRequestError::Kind;
  const net::http::HttpRequestError& last = failure.innermost();
  if (last.kind() != Kind::Status && last.kind() != Kind::StatusHinted &&
      last.kind() != Kind::Decode) {
    return failure.what();
  }
  return fmt::format("HTTP {}, answer of {} bytes", net::http::status_text(*last.status()),
                     last.body().size());
}

}  // namespace

boost::asio::awaitable<std::optional<launch::GameSession>> fetch_game_session(
    std::string skins_base, std::string access_token) {
  net::http::RequestOptions options;
  options.url = fmt::format("{}/public/skins/{}", skins_base, "me/session");
  options.context = "skins: game session";
  options.bearer = std::move(access_token);
  try {
    co_return co_await net::http::request_json<launch::GameSession>(std::move(options));
  } catch (const net::http::HttpRequestError& failure) {
    log::logger("skins").warn("skins: could not obtain a game session: {}", failure_text(failure));
  } catch (const std::exception& failure) {
    log::logger("skins").warn("skins: could not obtain a game session: {}", failure.what());
  }
  co_return std::nullopt;
}

}  // namespace fernwick::game::tools
