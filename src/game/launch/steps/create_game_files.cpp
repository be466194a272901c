#include "game/launch/steps/create_game_files.h"

#include "core/runtime.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> create_game_files(LaunchContext& launch) {
  const auto& create = launch.services.create_installation_files;
  if (!create) co_return std::expected<void, GameError>{};
  const auto& installation = launch.installation;
  auto created =
      co_await run_blocking("create installation files", [&] { return create(installation); });
  if (!created) co_return std::unexpected(GameError(GameErrorKind::kIo, created.error()));
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
