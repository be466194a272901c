#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::game::launch {

/// The kind of the launching account, as far as the command line cares.
enum class AccountKind { kMicrosoft, kFernwick, kFree };

/// Who the game is told is playing when there is no game session.
struct LaunchIdentity {
  AccountKind kind = AccountKind::kFree;
  std::string player_name;
  /// Empty for an account of our own service; the hyphenated uuid for an offline account.
  std::string access_token;
  /// Hyphenated lower-case text.
  std::string uuid;
};

/// The game session our skin service hands out for an account of our own service.
struct GameSession {
  std::string access_token;
  std::string uuid;
  std::string name;
};

}  // namespace fernwick::game::launch

template <>
struct fernwick::serde::Record<fernwick::game::launch::GameSession> {
  using T = fernwick::game::launch::GameSession;
  static constexpr std::string_view name = "GameSession";
  static constexpr auto fields = std::tuple{field("access_token", &T::access_token),
                                            field("uuid", &T::uuid), field("name", &T::name)};
};

namespace fernwick::game::launch {

/// What the session stage decided for this launch.
struct AuthChoice {
  std::optional<GameSession> session;
  /// The authlib-injector jar, present only with a session.
  std::optional<std::string> agent_jar;
  /// The agent's API root (the skin service base with a trailing "/").
  std::string agent_api_root;
  /// An account of our own service starts without a session.
  bool offline_fallback = false;
};

/// One entry of a version file's `jvm` or `game` list.
struct VersionArgument {
  /// A plain template text; empty for a conditional entry.
  std::string text;
  bool conditional = false;
  /// Whether the entry's rules allow it on this machine (only read for `jvm` entries).
  bool rules_allow = true;
  std::vector<std::string> values;
};

/// What the command line reads of the merged version file.
struct LaunchVersion {
  std::string main_class;
  std::optional<std::string> assets;
  std::optional<std::string> minecraft_arguments;
  bool has_arguments_block = false;
  std::vector<VersionArgument> jvm;
  std::vector<VersionArgument> game;
};

struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// The settings of a launch, the installation's own values over the launcher's defaults.
struct LaunchSettings {
  std::uint32_t memory_mb = 1024;
  std::string java_args;
  std::optional<WindowSize> window_size;
  std::optional<bool> fullscreen;
  std::string server;
  /// The mod loader's own JVM flag; empty for none.
  std::string loader_jvm_flag;
};

/// The folders and files of a launch, all as full paths.
struct LaunchPaths {
  std::string java_path;
  std::string library_directory;
  std::string classpath;
  std::string natives_directory;
  std::string game_directory;
  std::string assets_root;
  std::string version_name;
};

}  // namespace fernwick::game::launch
