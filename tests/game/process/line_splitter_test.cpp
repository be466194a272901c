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

// A piece that reaches the limit ends at the last character boundary before it: the character
// the limit would cut comes whole in the next piece, whether the bytes arrived in one read or
// were split between reads. Bytes that no continuation makes well-formed are cut as they are.
TEST(LineSplitterTest, APieceEndsBeforeTheCharacterTheLimitWouldCut) {
  using Lines = std::vector<std::string>;
  const std::string e = "\xC3\xA9";              // two bytes
  const std::string euro = "\xE2\x82\xAC";      // three
  const std::string smile = "\xF0\x9F\x98\x80";  // four
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::vector<std::string> chunks;
    Lines lines;
  } cases[] = {
      {{"abcde" + e + "fg\n"}, {"abcde", e + "fg"}},
      {{"abcd" + euro + "!\n"}, {"abcd", euro + "!"}},
      {{"abcde" + euro + "\n"}, {"abcde", euro}},
      {{"abc" + smile + "\n"}, {"abc", smile}},
      {{"ab" + smile + "\n"}, {"ab" + smile, ""}},
      {{"abcde\xC3", "\xA9z\n"}, {"abcde", e + "z"}},
      {{"abcd" + e + e + e + e + e}, {"abcd" + e, e + e + e, e}},
      {{"abcde\xFFg\n"}, {"abcde" + fffd, "g"}},
      {{"abcd\xE0\x80g\n"}, {"abcd" + fffd + fffd, "g"}},
      {{"\x80\x80\x80\x80\x80\x80\n"}, {fffd + fffd + fffd + fffd + fffd + fffd, ""}},
  };
  for (const auto& c : cases) {
    LineSplitter splitter(6);
    Lines lines;
    auto sink = [&](std::string line) { lines.push_back(std::move(line)); };
    for (const auto& chunk : c.chunks) splitter.feed(chunk, sink);
    splitter.finish(sink);
    EXPECT_EQ(lines, c.lines) << c.chunks.front();
  }
  // A limit smaller than one character still moves on.
  EXPECT_EQ(split({smile}, 2), (Lines{fffd, fffd + fffd}));
}

}  // namespace
}  // namespace fernwick::game::process
