/*
 * Calls the font listing by its command name and checks only that a JSON array comes back, since
 * the families in it depend on the machine.
 */
#include "fonts/fonts_commands.h"

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "support/command_call.h"

namespace fernwick::fonts {
namespace {

TEST(FontsCommands, InstalledFamiliesAnswerThroughTheFrame) {
  Runtime runtime{1};
  const command::Answer fonts =
      test::call_command(fonts_commands(), "get_installed_font_families", "{}", runtime);
  EXPECT_EQ(fonts.kind, command::Answer::Kind::kJson);
  EXPECT_TRUE(fonts.body.starts_with("[")) << fonts.body;
}

}  // namespace
}  // namespace fernwick::fonts
