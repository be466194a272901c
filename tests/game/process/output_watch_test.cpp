#include "game/process/output_watch.h"

#include <gtest/gtest.h>

namespace fernwick::game::process {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

TEST(OutputWatchTest, CollectsCrashLinesOnceAndAtMostFive) {
  OutputWatch watch;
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
    std::chrono::seconds since_start;
    bool loaded;
  };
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
    EXPECT_FALSE(watch.watch(c.stream, c.line, c.since_start).loaded_now) << c.label;
  }
  OutputWatch timed_out;
  EXPECT_TRUE(timed_out.mark_loaded());
  EXPECT_FALSE(timed_out.watch(OutputStream::kStdout, "LWJGL Version 3", 16s).loaded_now);
}

TEST(MatchLanPortTest, ReadsTheAnnouncedPort) {
  EXPECT_EQ(match_lan_port("[Server thread/INFO]: Started serving on 51234"), 51234);
  EXPECT_EQ(match_lan_port("Published LAN server on port 25565!"), 25565);
  EXPECT_EQ(match_lan_port("Started serving on 70000"), std::nullopt);
  EXPECT_EQ(match_lan_port("Started serving on port 1"), std::nullopt);
  EXPECT_EQ(match_lan_port("nothing here"), std::nullopt);
}

}  // namespace
}  // namespace fernwick::game::process
