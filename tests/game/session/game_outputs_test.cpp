#include "game/session/game_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serde/json.h"

namespace fernwick::game::session {
namespace {

TEST(GameOutputsTest, AReadGivesTheLatestRunFromTheAskedLineOnAndTheNewestLinesOnly) {
  GameOutputs outputs;
  EXPECT_EQ(
      serde::to_json(outputs.read("inst", std::nullopt, 0)),
      R"({"run":0,"total":0,"first":0,"lines":[],"error":null,"exception":null,"cause":null})");
  outputs.begin_run("inst", 7);
  for (std::size_t i = 0; i < GameOutputs::kLineLimit + 2; ++i) {
    outputs.add_line("inst", 7, "line " + std::to_string(i));
  }
  // A line of an earlier launch that is still draining does not join the new run.
  outputs.add_line("inst", 6, "stale");
  outputs.set_error("inst", "crashed");

  struct Case {
    std::optional<std::uint64_t> run;
    std::uint64_t from;
    std::uint64_t first;
  };
  const Case cases[] = {
      {std::nullopt, 0, 2},  // no run known: from the first kept line
      {7, 0, 2},             // older than what is kept
      {7, 10'000, 10'000},   // the newest two
      {7, 10'002, 10'002},   // nothing new
      {7, 99'999, 10'002},   // past the end
      {6, 10'000, 2},        // another run: all of the latest
  };
  for (const auto& c : cases) {
    const auto output = outputs.read("inst", c.run, c.from);
    EXPECT_EQ(output.run, 7u);
    EXPECT_EQ(output.total, GameOutputs::kLineLimit + 2);
    EXPECT_EQ(output.first, c.first) << c.from;
    ASSERT_EQ(output.lines.size(), output.total - c.first) << c.from;
    if (!output.lines.empty()) {
      EXPECT_EQ(output.lines.front(), "line " + std::to_string(c.first));
      EXPECT_EQ(output.lines.back(), "line 10001");
    }
    EXPECT_EQ(output.error, "crashed");
  }
  EXPECT_EQ(outputs.read("other", 7, 0).run, 0u);

  // The next launch starts clean.
  outputs.begin_run("inst", 8);
  outputs.add_line("inst", 8, "fresh");
  EXPECT_EQ(
      serde::to_json(outputs.read("inst", std::nullopt, 0)),
      R"({"run":8,"total":1,"first":0,"lines":["fresh"],"error":null,"exception":null,"cause":null})");
}

// The first exception line and the cause stay known after their lines have left the backlog,
// and a telling cause printed later replaces a class a mod probed for.
TEST(GameOutputsTest, TheRunKeepsItsFirstExceptionLineAndItsMostTellingCause) {
  GameOutputs outputs;
  outputs.begin_run("inst", 1);
  outputs.add_line("inst", 1, "[main/INFO]: Loading Minecraft");
  outputs.add_line("inst", 1, "[main/WARN]: Optional dependency missing:");
  outputs.add_line("inst", 1, "java.lang.ClassNotFoundException: optional.Api");
  outputs.add_line("inst", 1, "Exception in thread \"main\" java.lang.IllegalStateException: x");
  outputs.add_line("inst", 1,
                   "Caused by: java.nio.file.InvalidPathException: Malformed input: /home/?-?/a");
  outputs.add_line("inst", 1, "Caused by: java.lang.NoClassDefFoundError: later/Class");
  for (std::size_t i = 0; i < GameOutputs::kLineLimit; ++i) outputs.add_line("inst", 1, "tick");
  const auto output = outputs.read("inst", 1, 0);
  EXPECT_EQ(output.first, 6u);
  ASSERT_TRUE(output.exception);
  EXPECT_EQ(output.exception->line, 3u);
  EXPECT_EQ(output.exception->text, "java.lang.ClassNotFoundException: optional.Api");
  EXPECT_EQ(output.cause, (process::CrashCause{"invalidPath", "/home/?-?/a"}));
  EXPECT_EQ(serde::to_json(*output.cause), R"({"kind":"invalidPath","subject":"/home/?-?/a"})");

  outputs.begin_run("inst", 2);
  EXPECT_EQ(outputs.read("inst", 2, 0).exception, std::nullopt);
  EXPECT_EQ(outputs.read("inst", 2, 0).cause, std::nullopt);

  // A class a mod probed for is not the cause of a crash that came after it.
  outputs.add_line("inst", 2, "java.lang.ClassNotFoundException: optional.Api");
  outputs.add_line("inst", 2,
                   "Exception in thread \"Render thread\" java.lang.RuntimeException: x");
  EXPECT_EQ(outputs.read("inst", 2, 0).cause, std::nullopt);
  EXPECT_EQ(outputs.read("inst", 2, 0).exception->line, 1u);
}

}  // namespace
}  // namespace fernwick::game::session
