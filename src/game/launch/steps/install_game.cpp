/*
 * Brackets the install service with the launch's states: Downloading before the call, Processing
 * only once it has succeeded.
 */
#include "game/launch/steps/install_game.h"

#include <fmt/format.h>

#include "core/log.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> install_game(LaunchContext& launch) {
  const auto& id = launch.installation.id;
  launch.states.record_for_launch(id, launch.launch_number, GameState::kDownloading);
  launch.show_presence(fmt::format("Запускает {}", launch.installation.name));
  auto installed = co_await launch.services.install_game(launch);
  // The early return leaves Downloading as the last state recorded here and hands the error on
  // unchanged.
  if (!installed) {
    log::logger("game").error("Error during download: {}", installed.error().debug_text());
    co_return installed;
  }
  log::logger("game").info("Download completed.");
  launch.states.record_for_launch(id, launch.launch_number, GameState::kProcessing);
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
