/*
 * Asks the accounts hook for the session and agent and keeps the answer in launch.auth, from which
 * build_command takes it.
 */
#include "game/launch/steps/choose_session.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> choose_session(LaunchContext& launch) {
  auto choice = co_await launch.hooks.accounts.choose_auth(launch.account);
  if (!choice) co_return std::unexpected(choice.error());
  launch.auth = std::move(*choice);
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
