#include "game/session/console_window.h"

#include <gtest/gtest.h>

namespace fernwick::game::session {
namespace {

TEST(ConsoleWindowTest, TheAddressEncodesNameAndIdTheTitleDoesNot) {
  EXPECT_EQ(console_page_address("My world & more#1", "a/b c"),
            "console.html?name=My%20world%20%26%20more%231&id=a%2Fb%20c");
  EXPECT_EQ(console_page_address("Мир", "id-1.2_~"),
            "console.html?name=%D0%9C%D0%B8%D1%80&id=id-1.2_~");
  EXPECT_EQ(console_window_title("My world & more"), "Консоль My world & more");
}

}  // namespace
}  // namespace fernwick::game::session
