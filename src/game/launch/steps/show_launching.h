#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Tells the presence that the installation is being started ("Запускает {name}").
boost::asio::awaitable<std::expected<void, GameError>> show_launching(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
