/*
 * Holds the process-wide source of the account's token and asks it anew at each call.
 */
#include "skins/client/skins_session.h"

#include <mutex>

#include "skins/client/skins_error.h"

namespace fernwick::skins::client {
namespace {

std::mutex source_mutex;
SessionSource installed_source;

SessionSource current_source() {
  std::lock_guard lock(source_mutex);
  return installed_source;
}

}  // namespace

void set_session_source(SessionSource source) {
  std::lock_guard lock(source_mutex);
  installed_source = std::move(source);
}

boost::asio::awaitable<std::optional<std::string>> fernwick_session_token() {
  // The copy is called outside the lock, so the mutex is not held while the token is fetched, and
  // it keeps the source alive through the await if another is installed meanwhile.
  const SessionSource source = current_source();
  if (!source) co_return std::nullopt;
  co_return co_await source();
}

boost::asio::awaitable<std::string> require_skins_session() {
  auto token = co_await fernwick_session_token();
  if (!token) throw SkinsError("skins.error.signInRequired");
  co_return std::move(*token);
}

}  // namespace fernwick::skins::client
