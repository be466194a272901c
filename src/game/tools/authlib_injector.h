#pragma once

#include <filesystem>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "game/tools/pinned_file.h"

namespace fernwick::game::tools {

/// Where the authlib-injector agent comes from and where it is kept.
struct AgentSource {
  PinnedFile jar;
  std::filesystem::path jar_path;
};

/// The agent jar, ready to be handed to the game: the kept copy when it is the pinned file,
/// otherwise a fresh download (two attempts a second apart) that must be a jar and the pinned
/// file before it is written beside the target and renamed into place. Never fails: each failure
/// is logged as a warning and gives none, so that the caller decides what a missing agent means.
boost::asio::awaitable<std::optional<std::filesystem::path>> ensure_authlib_injector(
    AgentSource source);

}  // namespace fernwick::game::tools
