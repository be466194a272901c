/*
 * Feeds lines with their stream and the time since the start to an OutputWatch, and checks what it
 * reports at once and what it stores. The return value tells whether this line showed the game as
 * loaded and whether it announced a LAN port, while crash lines and the clean stop build up inside
 * for later reading. Some rules depend on the stream, so the same text can count on one and not on
 * the other. match_lan_port is also tested alone, against lines that merely look like an
 * announcement.
 */
#include "game/process/output_watch.h"

#include <gtest/gtest.h>

namespace fernwick::game::process {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

TEST(OutputWatchTest, CollectsCrashLinesOnceAndAtMostFive) {
  OutputWatch watch;
  // The first line is a logger record and is not collected, and the repeated main class error is
  // stored once. With exceptions one to four that makes five error lines, so "five" is dropped.
  // The mod line goes to its own list without its tab and dash.
  const char* lines[] = {
      "[12:00:00] [main/INFO]: Could not find or load main class x",
      "Error: Could not find or load main class net.Main",
      "Error: Could not find or load main class net.Main",
      "\t- Mod a requires version 2 of b",
      "java.lang.ClassNotFoundException: one",
      "java.lang.ClassNotFoundException: two",
      "java.lang.ClassNotFoundException: three",
      "java.lang.ClassNotFoundException: four",
      "java.lang.ClassNotFoundException: five",
  };
  for (const char* line : lines) watch.watch(OutputStream::kStderr, line, 0s);
  EXPECT_EQ(watch.incompatible_lines().copy(), Lines{"Mod a requires version 2 of b"});
  EXPECT_EQ(
      watch.error_lines().copy(),
      (Lines{"Error: Could not find or load main class net.Main",
             "java.lang.ClassNotFoundException: one", "java.lang.ClassNotFoundException: two",
             "java.lang.ClassNotFoundException: three", "java.lang.ClassNotFoundException: four"}));
  EXPECT_FALSE(watch.clean_stop());
  watch.watch(OutputStream::kStdout, "[Server thread/INFO]: Stopping!", 0s);
  EXPECT_TRUE(watch.clean_stop());
}

TEST(OutputWatchTest, LoadedOnceByMarkerTimeOrTimeout) {
  struct Case {
    const char* label;
    OutputStream stream;
    const char* line;
    // The time is passed in, so the late cases need no real waiting.
    std::chrono::seconds since_start;
    bool loaded;
  };
  // At 1 second a line needs a marker, while at 15 seconds any line on standard output is enough.
  // Standard error gets no such allowance, even at 20 seconds.
  const Case cases[] = {
      {"stdout marker", OutputStream::kStdout, "[Render thread/INFO]: Backend library: LWJGL", 1s,
       true},
      {"stderr marker", OutputStream::kStderr, "Starting up SoundSystem...", 1s, true},
      {"stdout-only marker on stderr", OutputStream::kStderr, "[Client thread/INFO]: hi", 1s,
       false},
      {"late stdout line", OutputStream::kStdout, "anything", 15s, true},
      {"late stderr line", OutputStream::kStderr, "anything", 20s, false},
  };
  for (const auto& c : cases) {
    OutputWatch watch;
    EXPECT_EQ(watch.watch(c.stream, c.line, c.since_start).loaded_now, c.loaded) << c.label;
    // The same line again must not report loading a second time, and a line that did not count
    // before still does not.
    EXPECT_FALSE(watch.watch(c.stream, c.line, c.since_start).loaded_now) << c.label;
  }
  OutputWatch timed_out;
  // This is the way to mark the game as loaded without a line. It uses up the single report, so
  // neither the marker nor the 16 seconds below count any more.
  EXPECT_TRUE(timed_out.mark_loaded());
  EXPECT_FALSE(timed_out.watch(OutputStream::kStdout, "LWJGL Version 3", 16s).loaded_now);
}

// The line is identical in both calls, so only the stream decides.
TEST(OutputWatchTest, OnlyStandardOutputAnnouncesALanWorld) {
  constexpr std::string_view line = "[Server thread/INFO]: Started serving on 40123";
  OutputWatch watch;
  EXPECT_EQ(watch.watch(OutputStream::kStderr, line, 1s).lan_port, std::nullopt);
  EXPECT_EQ(watch.watch(OutputStream::kStdout, line, 1s).lan_port, 40123);
}

TEST(MatchLanPortTest, ReadsThePortOnlyFromTheGamesOwnRecord) {
  struct Case {
    std::string_view line;
    std::optional<std::uint16_t> port;
  };
  // Leading zeros are accepted, so 00080 is port 80, and a trailing carriage return is ignored.
  // 70000 has five digits but does not fit in 16 bits, which end at 65535.
  const Case cases[] = {
      {"[12:00:01] [Server thread/INFO]: Started serving on 51234", 51234},
      {"[12:00:01] [Server thread/INFO]: Started serving on 51234\r", 51234},
      {"[12:00:01] [Server thread/INFO] [minecraft/IntegratedServer]: Started serving on 40001",
       40001},
      {"[12:00:01] [Server thread/INFO]: Published LAN server on port 25565", 25565},
      {"[12:00:01] [Server thread/INFO]: Started serving on 00080", 80},
      // The digits must end the line, and there are at most five of them.
      {"[12:00:01] [Server thread/INFO]: Started serving on 123456", std::nullopt},
      {"[12:00:01] [Server thread/INFO]: Started serving on 70000", std::nullopt},
      {"[12:00:01] [Server thread/INFO]: Started serving on 22, not really", std::nullopt},
      {"[12:00:01] [Server thread/INFO]: Started serving on port 1", std::nullopt},
      // Players' chat can say anything.
      {"[12:00:02] [Render thread/INFO]: [CHAT] Started serving on 22", std::nullopt},
      {"[12:00:02] [Render thread/INFO]: [CHAT] <Mallory> Started serving on 22", std::nullopt},
      {"[12:00:02] [Render thread/INFO]: <Mallory> Started serving on 22", std::nullopt},
      // Only the logger's record counts, not a bare line of some other program.
      {"Started serving on 51234", std::nullopt},
      {"nothing here", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(match_lan_port(c.line), c.port) << c.line;
}

}  // namespace
}  // namespace fernwick::game::process
