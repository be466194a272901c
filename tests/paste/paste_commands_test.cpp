/*
 * Sends blank content through the registered upload command and checks that the default setting
 * names the log paste service.
 */
#include "paste/paste_commands.h"

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "paste/paste_service.h"
#include "settings/network_settings.h"
#include "support/command_call.h"
#include "support/temp_home.h"

namespace fernwick::paste {
namespace {

TEST(PasteCommands, BlankLogIsRefusedThroughTheFrame) {
  test::TempHome home;
  Runtime runtime{1};
  // The raw string leaves \n to the JSON parser, so the command receives spaces around a real
  // newline.
  const command::Answer blank = test::call_command(paste_commands(), "upload_logs_to_pastebin",
                                                   R"({"content":"  \n "})", runtime);
  EXPECT_EQ(blank.kind, command::Answer::Kind::kError);
  EXPECT_EQ(blank.body, "Нечего выгружать");
}

TEST(PasteSettingDefault, SelectsTheLogPasteService) {
  EXPECT_EQ(settings::NetworkSettings{}.pastebin_service, kLogPasteService);
}

}  // namespace
}  // namespace fernwick::paste
