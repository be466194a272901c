#include "util/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::util::text {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubsequenceOnce) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"\xD0\x9C\xD0\xBE\xD0\xB9", "\xD0\x9C\xD0\xBE\xD0\xB9"},
      {"a\xFF"
       "b",
       "a" + kFffd + "b"},
      // A truncated three-byte sequence is one replacement, not two.
      {"a\xE2\x82"
       "b",
       "a" + kFffd + "b"},
      {"\xE2\x82", kFffd},
      // Overlong and surrogate forms are refused byte by byte.
      {"\xC0\xAF", kFffd + kFffd},
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.input;
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << c.input;
  }
}

// Where text cut into pieces may end a piece: before a character the next bytes would finish,
// never before bytes that no continuation makes well-formed.
TEST(UnfinishedUtf8Tail, CountsOnlyACharacterThatMoreBytesWouldFinish) {
  const struct {
    std::string bytes;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"ab\xC3\xA9", 0},
      {"ab\xC3", 1},
      {"\xE2\x82", 2},
      {"a\xE2", 1},
      {"\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98\x80", 0},
      {"a\xFF", 0},
      {"a\xC0", 0},
      {"a\xF5", 0},
      {"a\x80", 0},
      {"\xE0\x80", 0},     // no three-byte sequence goes on so
      {"\xF4\x90", 0},     // beyond U+10FFFF
      {"\xED\xA0", 0},     // a surrogate
      {"\xC3\xA9\xF0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(unfinished_utf8_tail(c.bytes), c.tail) << c.bytes;
}

TEST(Utf16Lossy, DecodesBothByteOrdersAndReplacesBrokenUnits) {
  struct Case {
    std::string bytes;
    bool big_endian;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::string("h\0t\0", 4), false, "ht"},
      {std::string("\0h\0t", 4), true, "ht"},
      {"\x1C\x04", false, "\xD0\x9C"},                                  // U+041C
      {std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\xD8\x3D\xDE\x00", 4), true, "\xF0\x9F\x98\x80"},
      {std::string("\x3D\xD8h\0", 4), false, kFffd + "h"},  // high surrogate alone
      {std::string("\x00\xDEh\0", 4), false, kFffd + "h"},  // low surrogate alone
      {std::string("h\0t", 3), false, "h" + kFffd},         // odd last byte
      {"", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf16_lossy(c.bytes, c.big_endian), c.expected) << c.expected;
}

TEST(UnicodeWhitespace, TrimsAndSplitsOnEveryWhiteSpaceCodePoint) {
  // U+3000 ideographic space and U+00A0 no-break space count; U+200B zero width space does not.
  const std::string ideographic = "\xE3\x80\x80";
  const std::string nbsp = "\xC2\xA0";
  const std::string zwsp = "\xE2\x80\x8B";
  EXPECT_EQ(trim_unicode_whitespace(ideographic + " \t x y\r\n" + nbsp), "x y");
  EXPECT_EQ(trim_unicode_whitespace(zwsp + "x"), zwsp + "x");
  EXPECT_EQ(trim_unicode_whitespace(" \n\t" + ideographic), "");
  EXPECT_EQ(trim_unicode_whitespace("\xFF "), "\xFF");

  const std::string head = "  GET\t/video" + ideographic + "HTTP/1.1\r\n\r\n";
  const auto pieces = split_unicode_whitespace(head);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], "GET");
  EXPECT_EQ(pieces[1], "/video");
  EXPECT_EQ(pieces[2], "HTTP/1.1");
  EXPECT_TRUE(split_unicode_whitespace(" \r\n ").empty());
}

TEST(AsciiTrim, TrimsOnlyTheBytesAsked) {
  EXPECT_EQ(trim_any_of("\v\t x\ny \r\f", kAsciiWhitespace), "x\ny");
  EXPECT_EQ(trim_any_of("\n x \n", " "), "\n x \n");
  EXPECT_EQ(trim_any_of(" \t\r", kAsciiWhitespace), "");
  EXPECT_EQ(trim_any_of("\xC2\xA0x", kAsciiWhitespace), "\xC2\xA0x");
}

TEST(AsciiCase, LowersOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("MP4.\xD0\x9C"), "mp4.\xD0\x9C");
  EXPECT_TRUE(equals_ascii_ci("RaNgE", "range"));
  EXPECT_FALSE(equals_ascii_ci("range", "ranges"));
}

}  // namespace
}  // namespace fernwick::util::text
