/*
 * Runs the install hook's file creation on the blocking pool and reports its failure as a kIo
 * error.
 */
#include "game/launch/steps/create_game_files.h"

#include "core/runtime.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> create_game_files(LaunchContext& launch) {
  auto& installs = launch.hooks.installs;
  const auto& installation = launch.installation;
  // The captured references stay valid because this coroutine waits here for the work.
  auto created = co_await run_blocking("create installation files", [&] {
    return installs.create_installation_files(installation);
  });
  if (!created) co_return std::unexpected(GameError(GameErrorKind::kIo, created.error()));
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
