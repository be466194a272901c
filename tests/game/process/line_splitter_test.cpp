#include "game/process/line_splitter.h"

#include <vector>

#include <gtest/gtest.h>

namespace fernwick::game::process {
namespace {

std::vector<std::string> split(std::initializer_list<std::string_view> chunks,
                               std::size_t max_line = LineSplitter::kMaxLine) {
  LineSplitter splitter(max_line);
  std::vector<std::string> lines;
  auto sink = [&](std::string line) { lines.push_back(std::move(line)); };
  for (auto chunk : chunks) splitter.feed(chunk, sink);
  splitter.finish(sink);
  return lines;
}

TEST(LineSplitterTest, CutsLinesAcrossChunksAndCleansThem) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(split({"first\r\nsec", "ond\n", "\nlast"}), (Lines{"first", "second", "", "last"}));
  EXPECT_EQ(split({"a\r\r\n"}), (Lines{"a"}));
  EXPECT_EQ(split({"bad \xff byte\n"}), (Lines{"bad \xEF\xBF\xBD byte"}));
  EXPECT_EQ(split({}), Lines{});
}

TEST(LineSplitterTest, ALineLongerThanTheLimitComesInPieces) {
  const std::string huge(64 * 1024 * 2 + 10, 'x');
  const auto lines = split({huge, "\nnext\n"});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 64u * 1024);
  EXPECT_EQ(lines[1].size(), 64u * 1024);
  EXPECT_EQ(lines[2], "xxxxxxxxxx");
  EXPECT_EQ(lines[3], "next");
  // Exactly at the limit the line feed still ends the line without an empty piece after it.
  EXPECT_EQ(split({"abcd\nef"}, 4), (std::vector<std::string>{"abcd", "", "ef"}));
}

}  // namespace
}  // namespace fernwick::game::process
