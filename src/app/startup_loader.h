#pragma once

#include <boost/asio/awaitable.hpp>

namespace fernwick::app {

/// The start-up task: brings the backend's shared state up while the shell opens the main
/// window, waits for the main window's handle and announces readiness with `launcher:start`
/// (payload true, once per process). Spawned once by the async main routine; never ends the
/// process.
boost::asio::awaitable<void> startup_loader();

}  // namespace fernwick::app
