/*
 * Turns an exit status and the lines collected from a game's output into the texts that explain
 * its end. from() sets only the code, so the line lists and clean_stop must be filled in before
 * the messages are asked for.
 */
#include "game/process/crash_report.h"

#include <fmt/format.h>

namespace fernwick::game::process {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

// A signal leaves the code empty, which crashed() treats as unequal to 0.
GameExit GameExit::from(const platform::ExitStatus& status) {
  GameExit exit;
  if (status.signal == 0) exit.code = status.code;
  return exit;
}

std::string GameExit::code_text() const {
  return code ? std::to_string(*code) : std::string("неизвестен");
}

std::string GameExit::crash_message() const {
  // Incompatible mods win over start errors, and their message carries no exit code.
  if (!incompatible_lines.empty()) {
    return "Моды несовместимы друг с другом, игра не запустилась:\n\n" + joined(incompatible_lines);
  }
  if (!error_lines.empty()) {
    return fmt::format("Игра не смогла запуститься (код выхода: {}):\n\n{}", code_text(),
                       joined(error_lines));
  }
  return fmt::format("Игра аварийно завершилась (код выхода: {}).", code_text());
}

std::optional<std::string> GameExit::failure_text() const {
  if (!incompatible_lines.empty()) return joined(incompatible_lines);
  if (!error_lines.empty()) return joined(error_lines);
  return std::nullopt;
}

}  // namespace fernwick::game::process
