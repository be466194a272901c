#pragma once

#include <boost/asio/awaitable.hpp>

namespace fernwick::app {

/// The start-up task: runs the steps of startup_steps() in order, which bring the backend's
/// shared state up while the shell opens the main window, wait for the main window's handle and
/// announce readiness with `launcher:start` (payload true, once per process). Spawned once by the
/// async main routine; never ends the process.
boost::asio::awaitable<void> startup_loader();

}  // namespace fernwick::app
