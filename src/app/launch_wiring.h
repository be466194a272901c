#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "game/session/launch_service.h"

namespace fernwick::app {

/// Builds the launch service of the running launcher on `executor` with the installations, the
/// accounts, the settings, the installs and the page, publishes it as LAUNCH_SERVICE and
/// points the installations' busy check at its states. The caller keeps it alive.
std::unique_ptr<game::session::LaunchService> wire_launch(boost::asio::any_io_executor executor);

}  // namespace fernwick::app
