/*
 * Builds exits from a code, a clean stop flag, incompatible mod lines and error lines, and checks
 * whether each counts as a crash and what text it gives.
 */
#include "game/process/crash_report.h"

#include <gtest/gtest.h>

namespace fernwick::game::process {
namespace {

TEST(GameExitTest, CrashDecisionAndMessages) {
  // A clean stop outweighs both the non-zero code and the error line.
  GameExit clean_shutdown{1, true, {}, {"x"}};
  EXPECT_FALSE(clean_shutdown.crashed());
  GameExit zero{0, false, {}, {"Error: x"}};
  EXPECT_FALSE(zero.crashed());
  EXPECT_EQ(zero.failure_text(), "Error: x");

  // When both lists are filled, the message quotes the mod lines and leaves the error lines out.
  GameExit mods{1, false, {"a requires version 2", "b is incompatible with c"}, {"e1", "e2", "e3"}};
  EXPECT_TRUE(mods.crashed());
  EXPECT_EQ(mods.crash_message(),
            "Моды несовместимы друг с другом, игра не запустилась:\n\n"
            "a requires version 2\nb is incompatible with c");
  GameExit errors{1, false, {}, {"Error: Could not find or load main class x"}};
  EXPECT_EQ(errors.crash_message(),
            "Игра не смогла запуститься (код выхода: 1):\n\n"
            "Error: Could not find or load main class x");
  GameExit negative{-1073741819, false, {}, {}};
  EXPECT_EQ(negative.crash_message(), "Игра аварийно завершилась (код выхода: -1073741819).");
  EXPECT_EQ(negative.failure_text(), std::nullopt);
  // This status has no code to show, unlike the negative code above, which is printed as it
  // stands.
  const auto killed = GameExit::from(platform::ExitStatus{-1, 9});
  EXPECT_TRUE(killed.crashed());
  EXPECT_EQ(killed.crash_message(), "Игра аварийно завершилась (код выхода: неизвестен).");
}

}  // namespace
}  // namespace fernwick::game::process
