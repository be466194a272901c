#pragma once

#include <expected>
#include <string>
#include <vector>

#include "core/app_configuration.h"
#include "game/launch/game_error.h"
#include "game/launch/launch_inputs.h"
#include "game/launch/placeholders.h"

namespace fernwick::game::launch {

/// What the launcher tells the game about itself.
inline constexpr std::string_view kLauncherName = kAppConfiguration.identity.product_name;
inline constexpr std::string_view kLauncherVersion = kAppConfiguration.identity.version;

/// The separator of class-path entries on this platform.
inline constexpr char kClassPathSeparator = ':';

/// The placeholder values of one launch.
PlaceholderMap launch_placeholders(const LaunchPaths& paths, const LaunchVersion& version,
                                   const LaunchIdentity& identity, const AuthChoice& auth,
                                   const LaunchSettings& settings);

/// Every argument after the Java executable, in launch order: memory, log4j and authentication
/// flags, the user's JVM arguments, the version file's JVM arguments (or the fixed block of an
/// old file), the main class and the game arguments.
std::expected<std::vector<std::string>, GameError> launch_arguments(const PlaceholderMap& values,
                                                                    const LaunchVersion& version,
                                                                    const AuthChoice& auth,
                                                                    AccountKind account,
                                                                    const LaunchSettings& settings);

}  // namespace fernwick::game::launch
