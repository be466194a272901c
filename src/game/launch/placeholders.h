#pragma once

#include <map>
#include <string>
#include <string_view>

namespace fernwick::game::launch {

/// The launch's placeholder values, keyed by the whole placeholder ("${game_directory}").
using PlaceholderMap = std::map<std::string, std::string, std::less<>>;

/// Replaces every "${name}" of `text` whose whole placeholder the map holds, in one pass from
/// left to right. An inserted value is never scanned again, so a player name or a path that
/// itself reads "${auth_access_token}" stays as it is; unknown placeholders stay as written.
std::string replace_placeholders(const PlaceholderMap& values, std::string_view text);

}  // namespace fernwick::game::launch
