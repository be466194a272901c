#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace fernwick::game::process {

/// How a game ended, as the exit handling judges it.
struct GameExit {
  /// The exit code; none when a signal ended the game.
  std::optional<int> code;
  bool clean_stop = false;
  std::vector<std::string> incompatible_lines;
  std::vector<std::string> error_lines;

  static GameExit from(const platform::ExitStatus& status);

  /// A non-zero or missing exit code without the game's own shutdown line.
  bool crashed() const { return code != 0 && !clean_stop; }
  /// The exit code as the user reads it ("неизвестен" when there is none).
  std::string code_text() const;
  /// The user's message about a crash: incompatible mods, else the start errors, else the code.
  std::string crash_message() const;
  /// The lines that explain the end, for a failed modpack update: none when nothing was collected.
  std::optional<std::string> failure_text() const;
};

}  // namespace fernwick::game::process
