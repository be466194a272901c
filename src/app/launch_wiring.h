#pragma once

#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "game/session/launch_service.h"

namespace fernwick::app {

class ShellWindows;

/// Builds the launch service of the running launcher on `executor` with the installations, the
/// accounts, the settings, the installs and the page, publishes it as LAUNCH_SERVICE and
/// points the installations' busy check at its states. The caller keeps it alive.
/// VisualVM archives are checked against `visualvm_sha256`.
std::unique_ptr<game::session::LaunchService> wire_launch(boost::asio::any_io_executor executor,
                                                          std::string visualvm_sha256);

/// From here on a launch hides and shows the main window through `shell` and leaves through its
/// orderly shutdown ("close after launch"); until then, and after the disconnect, it does
/// neither. The shell calls both.
void connect_launch_to_shell(ShellWindows& shell);
void disconnect_launch_from_shell();

}  // namespace fernwick::app
