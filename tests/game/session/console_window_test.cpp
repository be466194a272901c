/*
 * Checks the console window's percent-encoded page address, its plain title and the log record
 * that opening it leaves.
 */
#include "game/session/console_window.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace fernwick::game::session {
namespace {

TEST(ConsoleWindowTest, TheAddressEncodesNameAndIdTheTitleDoesNot) {
  EXPECT_EQ(console_page_address("My world & more#1", "a/b c"),
            "console.html?name=My%20world%20%26%20more%231&id=a%2Fb%20c");
  // Encoding works on UTF-8 bytes, so `М` becomes `%D0%9C`, while `-`, `.`, `_` and `~` stay as
  // they are.
  EXPECT_EQ(console_page_address("Мир", "id-1.2_~"),
            "console.html?name=%D0%9C%D0%B8%D1%80&id=id-1.2_~");
  EXPECT_EQ(console_window_title("My world & more"), "Консоль My world & more");
}

TEST(ConsoleWindowTest, OpeningIsLoggedUnderTheGame) {
  test::LogCapture log;
  log_console_window_opened(std::nullopt);
  log_console_window_opened(std::string("no display"));
  const auto records = log.records();
  // Without an error text the opening is logged as info; with one, the text ends an error record.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, "info");
  EXPECT_EQ(records[0].target, "Fernwick::game");
  EXPECT_EQ(records[0].text, "Console window opened");
  EXPECT_EQ(records[1].level, "error");
  EXPECT_EQ(records[1].target, "Fernwick::game");
  EXPECT_EQ(records[1].text, "Failed to open console window: no display");
}

}  // namespace
}  // namespace fernwick::game::session
