#include "game/session/game_outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serde/json.h"

namespace fernwick::game::session {
namespace {

constexpr auto kOut = process::OutputStream::kStdout;
constexpr auto kErr = process::OutputStream::kStderr;

/// "line N" filled up to 1,000 bytes.
std::string numbered(std::size_t n) {
  std::string line = "line " + std::to_string(n) + " ";
  line.resize(1000, '.');
  return line;
}

std::size_t bytes_of(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const auto& line : lines) bytes += line.size();
  return bytes;
}

// The run keeps its newest few MiB, and a read answers a page of them from the asked line on,
// with the numbers of the lines that came from standard error.
TEST(GameOutputsTest, AReadGivesAPageOfTheLatestRunFromTheAskedLineOnOfTheNewestBytes) {
  GameOutputs outputs;
  // Each launcher marks its runs apart from those of the one before, which numbered them alike.
  const GameOutputs restarted;
  const auto none = outputs.read("inst", std::nullopt, 0);
  EXPECT_FALSE(none.launcher.empty());
  EXPECT_NE(none.launcher, restarted.read("inst", std::nullopt, 0).launcher);
  EXPECT_EQ(
      serde::to_json(none),
      R"({"launcher":")" + none.launcher +
          R"(","run":0,"total":0,"first":0,"lines":[],"error":null,"exception":null,"cause":null,"stderr":[]})");
  outputs.begin_run("inst", 7);
  const std::size_t written = 3 * GameOutputs::kByteLimit / 1000;
  for (std::size_t i = 0; i < written; ++i) {
    outputs.add_line("inst", 7, i % 3 == 0 ? kErr : kOut, numbered(i));
  }
  EXPECT_EQ(outputs.read("inst", 7, 0).launcher, none.launcher)
      << "the mark changed within one launcher";
  // A line of an earlier launch that is still draining does not join the new run.
  outputs.add_line("inst", 6, kOut, "stale");
  outputs.set_error("inst", "crashed");

  // Page by page from the first kept line to the newest: each within a page's size, the pages
  // one after the other, the whole within the limit and no less than a few MiB.
  const std::uint64_t first = outputs.read("inst", std::nullopt, 0).first;
  EXPECT_GT(first, 0u);
  std::uint64_t next = first;
  std::size_t kept = 0;
  for (int pages = 0; next < written && pages < 100; ++pages) {
    const auto page = outputs.read("inst", 7, next);
    ASSERT_EQ(page.first, next);
    ASSERT_FALSE(page.lines.empty());
    EXPECT_LE(bytes_of(page.lines), GameOutputs::kPageBytes);
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      ASSERT_EQ(page.lines[i], numbered(next + i));
    }
    std::vector<std::uint64_t> from_stderr;
    for (auto n = next; n < next + page.lines.size(); ++n) {
      if (n % 3 == 0) from_stderr.push_back(n);
    }
    EXPECT_EQ(page.stderr_lines, from_stderr);
    kept += bytes_of(page.lines);
    next += page.lines.size();
  }
  EXPECT_EQ(next, written);
  EXPECT_LE(kept, GameOutputs::kByteLimit);
  EXPECT_GE(kept, GameOutputs::kByteLimit / 2);

  struct Case {
    std::optional<std::uint64_t> run;
    std::uint64_t from;
    std::uint64_t first;
  };
  const Case cases[] = {
      {std::nullopt, 0, first},       // no run known: from the first kept line
      {7, 0, first},                  // older than what is kept
      {7, written - 2, written - 2},  // the newest two
      {7, written, written},          // nothing new
      {7, 99'999'999, written},       // past the end
      {6, written - 2, first},        // another run: from the first kept line
  };
  for (const auto& c : cases) {
    const auto output = outputs.read("inst", c.run, c.from);
    EXPECT_EQ(output.run, 7u);
    EXPECT_EQ(output.total, written);
    EXPECT_EQ(output.first, c.first) << c.from;
    ASSERT_EQ(output.lines.size(),
              std::min<std::uint64_t>(written - c.first, GameOutputs::kPageBytes / 1000))
        << c.from;
    if (!output.lines.empty()) {
      EXPECT_EQ(output.lines.front(), numbered(c.first));
    }
    EXPECT_EQ(output.error, "crashed");
  }
  EXPECT_EQ(outputs.read("other", 7, 0).run, 0u);

  // The next launch starts clean; a line larger than a page is answered whole.
  outputs.begin_run("inst", 8);
  outputs.add_line("inst", 8, kErr, "fresh");
  const auto fresh = outputs.read("inst", std::nullopt, 0);
  EXPECT_EQ(fresh.launcher, none.launcher) << "the mark changed within one launcher";
  EXPECT_EQ(
      serde::to_json(fresh),
      R"({"launcher":")" + fresh.launcher +
          R"(","run":8,"total":1,"first":0,"lines":["fresh"],"error":null,"exception":null,"cause":null,"stderr":[0]})");
  outputs.add_line("inst", 8, kOut, std::string(GameOutputs::kPageBytes + 1, 'x'));
  EXPECT_EQ(outputs.read("inst", 8, 1).lines.size(), 1u);
  EXPECT_EQ(outputs.read("inst", 8, 0).lines.size(), 1u);
}

// The first exception line and the cause stay known after their lines have left the backlog,
// and a telling cause printed later replaces a class a mod probed for.
TEST(GameOutputsTest, TheRunKeepsItsFirstExceptionLineAndItsMostTellingCause) {
  GameOutputs outputs;
  outputs.begin_run("inst", 1);
  outputs.add_line("inst", 1, kErr, "[main/INFO]: Loading Minecraft");
  outputs.add_line("inst", 1, kErr, "[main/WARN]: Optional dependency missing:");
  outputs.add_line("inst", 1, kErr, "java.lang.ClassNotFoundException: optional.Api");
  outputs.add_line("inst", 1, kErr,
                   "Exception in thread \"main\" java.lang.IllegalStateException: x");
  outputs.add_line("inst", 1, kErr,
                   "Caused by: java.nio.file.InvalidPathException: Malformed input: /home/?-?/a");
  outputs.add_line("inst", 1, kErr, "Caused by: java.lang.NoClassDefFoundError: later/Class");
  for (std::size_t i = 0; i < GameOutputs::kByteLimit / 1000; ++i) {
    outputs.add_line("inst", 1, kOut, std::string(1000, '.'));
  }
  const auto output = outputs.read("inst", 1, 0);
  EXPECT_GT(output.first, 6u);
  ASSERT_TRUE(output.exception);
  EXPECT_EQ(output.exception->line, 3u);
  EXPECT_EQ(output.exception->text, "java.lang.ClassNotFoundException: optional.Api");
  EXPECT_EQ(output.cause, (process::CrashCause{"invalidPath", "/home/?-?/a"}));
  EXPECT_EQ(serde::to_json(*output.cause), R"({"kind":"invalidPath","subject":"/home/?-?/a"})");

  outputs.begin_run("inst", 2);
  EXPECT_EQ(outputs.read("inst", 2, 0).exception, std::nullopt);
  EXPECT_EQ(outputs.read("inst", 2, 0).cause, std::nullopt);

  // A class a mod probed for is not the cause of a crash that came after it.
  outputs.add_line("inst", 2, kErr, "java.lang.ClassNotFoundException: optional.Api");
  outputs.add_line("inst", 2, kErr,
                   "Exception in thread \"Render thread\" java.lang.RuntimeException: x");
  EXPECT_EQ(outputs.read("inst", 2, 0).cause, std::nullopt);
  EXPECT_EQ(outputs.read("inst", 2, 0).exception->line, 1u);
}

}  // namespace
}  // namespace fernwick::game::session
