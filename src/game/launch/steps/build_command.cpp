#include "game/launch/steps/build_command.h"

#include "core/log.h"
#include "game/process/secret_mask.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> build_command(LaunchContext& launch) {
  auto prepared = co_await launch.services.build_command(launch);
  if (!prepared) co_return std::unexpected(prepared.error());
  std::string line;
  for (const auto& piece : prepared->command_line) {
    if (!line.empty()) line += ' ';
    line += '"' + piece + '"';
  }
  const process::SecretMask mask(prepared->secrets);
  log::logger("game::bootstrap::builder").debug("cmd: {}", mask.apply(line));
  launch.prepared = std::move(*prepared);
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
