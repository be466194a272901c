#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "game/launch/game_error.h"
#include "game/launch/launch_inputs.h"

namespace fernwick::game::tools {

/// What deciding the game session of an account of our own service needs.
struct AuthServices {
  /// The product account's usable access token, refreshed when due; none when it has none (its
  /// session policy may have signed it out meanwhile).
  std::function<boost::asio::awaitable<std::optional<std::string>>()> session_token;
  /// Whether the account list still holds an account of our own service.
  std::function<bool()> has_product_account;
  std::function<boost::asio::awaitable<std::optional<launch::GameSession>>(std::string token)>
      fetch_session;
  std::function<boost::asio::awaitable<std::optional<std::filesystem::path>>()> ensure_agent;
  /// The skin service base followed by "/": the agent's API root.
  std::string agent_api_root;
};

/// The session stage of a launch. Microsoft and offline accounts pass untouched, without a
/// request. An account of our own service gets its game session and the agent; without a
/// session it starts offline while it is still listed, and fails with the page's key
/// "game.error.fernwickSessionUnavailable" once it was signed out; a session without the agent
/// fails with "game.error.authlibUnavailable".
boost::asio::awaitable<std::expected<launch::AuthChoice, launch::GameError>> choose_auth(
    launch::AccountKind kind, const AuthServices& services);

}  // namespace fernwick::game::tools
