/*
 * Checks how user-written command text becomes something to run. The first test hands
 * custom_command values full of shell syntax and really runs the result, so both the output and
 * the disk show what the shell did with them. The second only inspects the command that
 * wrap_game_command builds; no game is started.
 */
#include "game/launch/custom_commands.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::game::launch {
namespace {

TEST(CustomCommandTest, VariablesArriveAsValuesNeverAsCommands) {
  test::TempFolder folder;
  const auto marker = folder / "injected";
  InstallationVariables values;
  // Pasted into the command text, the name would close its quote and run `touch`, and the id would
  // do the same by command substitution.
  values.name = "x\"; touch " + marker.string() + "; echo \"";
  values.id = "$(touch " + marker.string() + ")";
  values.game_directory = "/games/a b";
  values.command_line = {"/jre/bin/java", "-Xmx1m", "Main"};
  values.java_path = "/jre/bin/java";
  values.version = "1.20.1";
  values.launch_directory = "/mc";
  // printf repeats its format for each argument, so the seven quoted variables give seven fields,
  // each ended by a bar; a value split at a space, such as "/games/a b", would add a field.
  const auto command = custom_command(
      "printf '%s|' \"$INST_NAME\" \"$INST_ID\" \"$INST_DIR\" \"$INST_JAVA_ARGS\" \"$INST_JAVA\" "
      "\"$INST_VERSION\" \"$INST_MC_DIR\"",
      values);
  const auto result = platform::run_and_capture(command);
  EXPECT_TRUE(result.status.success());
  EXPECT_EQ(result.out, values.name + "|" + values.id +
                            "|/games/a b|/jre/bin/java -Xmx1m Main|/jre/bin/java|1.20.1|/mc|");
  // `touch` prints nothing, so the absent marker is the direct proof that neither value was
  // executed.
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(WrapGameCommandTest, TheWrapperIsSplitAndTheGameArgumentsFollowUntouched) {
  platform::Command game;
  game.program = "/jre/bin/java";
  game.args = {"-Dname=$(id)", "Main"};
  game.working_dir = "/games/a";
  game.env = {{"APPDATA", "/games/a"}};

  const auto wrapped = wrap_game_command(std::string(" env  FW_WRAPPED=1 'a b' "), game);
  ASSERT_TRUE(wrapped.has_value());
  // The outer result says whether the wrapper text could be read, the inner one whether there is a
  // wrapper at all; blank text is readable but gives none.
  ASSERT_TRUE(wrapped->has_value());
  const auto& command = **wrapped;
  EXPECT_EQ(command.program, "env");
  // Extra spaces make no empty words and the quotes hold "a b" together. The game's own program
  // moves into the arguments, right after the wrapper's.
  EXPECT_EQ(command.args, (std::vector<std::string>{"FW_WRAPPED=1", "a b", "/jre/bin/java",
                                                    "-Dname=$(id)", "Main"}));
  EXPECT_EQ(command.working_dir, game.working_dir);
  EXPECT_EQ(command.env, game.env);

  for (const auto& none : {std::optional<std::string>{}, std::optional<std::string>{"   "}}) {
    const auto unwrapped = wrap_game_command(none, game);
    ASSERT_TRUE(unwrapped.has_value());
    EXPECT_FALSE(unwrapped->has_value());
  }
  const auto refused = wrap_game_command(std::string("env 'open"), game);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(std::string(refused.error().what()), "The wrapper command cannot be read: env 'open");
}

}  // namespace
}  // namespace fernwick::game::launch
