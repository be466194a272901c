/*
 * Reads skin records from the skin service with the account's token, for a given player or for the
 * account itself. Both ways share the same retrying request and answer none without a token. They
 * differ on failure: a player's record turns a failed request into a warning, while the account's
 * own lets the error reach the caller.
 */
#include "skins/client/player_skin.h"

#include <chrono>

#include "core/log.h"
#include "net/http/request.h"
#include "skins/client/skins_endpoint.h"
#include "skins/client/skins_session.h"
#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::skins::client {
namespace {

net::http::RequestOptions profile_read(std::string_view path, std::string context,
                                       std::string token) {
  auto options = account_request("GET", path, std::move(context), std::move(token));
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  return options;
}

}  // namespace

boost::asio::awaitable<std::optional<SkinProfile>> fetch_player_skin(std::string uuid) {
  // The trimmed text serves this test alone; the request carries the uuid with any blanks around
  // it.
  if (util::text::trim_unicode_whitespace(uuid).empty()) co_return std::nullopt;
  // This await stands before the try, so an error of the token source reaches the caller.
  auto token = co_await fernwick_session_token();
  if (!token) co_return std::nullopt;
  std::string failure;
  try {
    co_return co_await net::http::request_json<SkinProfile>(
        profile_read(util::text::url_encode(uuid), "skins: player skin", std::move(*token)));
  } catch (const Error& error) {
    failure = error.what();
  }
  log::logger("skins").warn("skins: could not read the skin of {}: {}", uuid, failure);
  co_return std::nullopt;
}

boost::asio::awaitable<std::optional<SkinProfile>> fetch_my_skin() {
  auto token = co_await fernwick_session_token();
  if (!token) co_return std::nullopt;
  co_return co_await net::http::request_json<SkinProfile>(
      profile_read("me", "skins: profile", std::move(*token)));
}

}  // namespace fernwick::skins::client
