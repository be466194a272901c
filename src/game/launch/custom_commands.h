#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "game/launch/game_error.h"
#include "platform/process.h"

namespace fernwick::game::launch {

/// The values a pre-launch or post-exit command can use.
struct InstallationVariables {
  std::string name;
  std::string id;
  std::string game_directory;
  /// The unwrapped game command line, the Java executable first.
  std::vector<std::string> command_line;
  std::string java_path;
  std::string version;
  std::string launch_directory;
};

/// The user's pre-launch or post-exit command: its text run by /bin/sh, with `$INST_NAME`,
/// `$INST_ID`, `$INST_DIR`, `$INST_JAVA_ARGS`, `$INST_JAVA`, `$INST_VERSION` and `$INST_MC_DIR`
/// handed over as environment variables. The shell expands them as values, so an installation
/// name such as "a; rm -rf ~" stays one word of text and never becomes a command.
platform::Command custom_command(const std::string& text, const InstallationVariables& values);

/// The game command wrapped by the user's wrapper text ("env FW_WRAPPED=1", "gamemoderun"): the
/// wrapper is split into words like a shell would, without running one, and the game's own
/// arguments follow untouched. No wrapper, or a blank one, gives nullopt (start the game as it
/// is); a wrapper with an open quote is refused.
std::expected<std::optional<platform::Command>, GameError> wrap_game_command(
    const std::optional<std::string>& wrapper, const platform::Command& game);

}  // namespace fernwick::game::launch
