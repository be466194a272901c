/*
 * Puts the starting text into the host's presence; the step awaits nothing and reports success, so
 * the launch simply continues.
 */
#include "game/launch/steps/show_launching.h"

#include <fmt/format.h>

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> show_launching(LaunchContext& launch) {
  launch.hooks.host.show_presence(fmt::format("Запускает {}", launch.installation.name));
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
