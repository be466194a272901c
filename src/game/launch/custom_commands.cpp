#include "game/launch/custom_commands.h"

#include "game/launch/argument_text.h"
#include "util/text/utf8.h"

namespace fernwick::game::launch {

platform::Command custom_command(const std::string& text, const InstallationVariables& values) {
  std::string java_args;
  for (const auto& piece : values.command_line) {
    if (!java_args.empty()) java_args += ' ';
    java_args += piece;
  }
  auto command = platform::Command::shell(text);
  command.env = {
      {"INST_NAME", values.name},
      {"INST_ID", values.id},
      {"INST_DIR", values.game_directory},
      {"INST_JAVA_ARGS", java_args},
      {"INST_JAVA", values.java_path},
      {"INST_VERSION", values.version},
      {"INST_MC_DIR", values.launch_directory},
  };
  return command;
}

std::expected<std::optional<platform::Command>, GameError> wrap_game_command(
    const std::optional<std::string>& wrapper, const platform::Command& game) {
  if (!wrapper || util::text::trim_unicode_whitespace(*wrapper).empty()) return std::nullopt;
  auto words = split_arguments(*wrapper);
  if (!words || words->empty()) {
    return std::unexpected(
        GameError(GameErrorKind::kAnyError, "The wrapper command cannot be read: " + *wrapper));
  }
  platform::Command wrapped = game;
  wrapped.program = words->front();
  wrapped.args.assign(words->begin() + 1, words->end());
  wrapped.args.push_back(game.program);
  wrapped.args.insert(wrapped.args.end(), game.args.begin(), game.args.end());
  return wrapped;
}

}  // namespace fernwick::game::launch
