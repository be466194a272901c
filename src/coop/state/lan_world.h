#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "coop/state/coop_state.h"

namespace fernwick::coop::state {

/// The host's game opened its world to the local network on `port`: for the host's lobby of
/// that installation, records the port and (re)starts the tunnel and the LAN watcher.
void on_lan_world_detected(const std::shared_ptr<CoopState>& coop,
                           const std::string& installation_id, std::uint16_t port);

/// Starts on_lan_world_detected on the co-op executor; returns at once.
void notify_lan_world(const std::shared_ptr<CoopState>& coop, std::string installation_id,
                      std::uint16_t port);

/// Probes 127.0.0.1:port every 5 s; three failed probes in a row stop the tunnel. Ends without
/// a change once the tunnel is no longer wanted.
boost::asio::awaitable<void> watch_lan_world(std::shared_ptr<CoopState> coop,
                                             std::shared_ptr<TaskControl> control,
                                             std::string session_id, std::uint16_t port);

/// The game of an installation started or ended.
void on_game_started(const std::shared_ptr<CoopState>& coop, const std::string& installation_id);
void on_game_exited(const std::shared_ptr<CoopState>& coop, const std::string& installation_id);

}  // namespace fernwick::coop::state
