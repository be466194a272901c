/*
 * Checks the yamux frame header codec against literal wire bytes. Valid headers go through
 * append_header and parse_header separately, each compared with the table, so an error made alike
 * in both directions cannot cancel itself out. Malformed headers must give an exact error text.
 */
#include "net/yamux/frame.h"

#include <string>

#include <gtest/gtest.h>

namespace fernwick::net::yamux {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  // Appending byte by byte keeps zeros, which would end a string built from a plain literal.
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(YamuxFrameTest, HeadersAreTwelveBigEndianBytes) {
  struct Case {
    FrameHeader header;
    std::string wire;
  };
  // The bytes are version, type, two of flags, four of stream id and four of length. A length of
  // 16384 is 0x4000 and goes out as 0, 0, 0x40, 0; kAck | kFin goes out as 6.
  const Case cases[] = {
      {{FrameType::kData, 0, 1, 16384}, bytes({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x40, 0})},
      {{FrameType::kWindowUpdate, flag::kSyn, 2, 0x00ff0000},
       bytes({0, 1, 0, 1, 0, 0, 0, 2, 0, 0xff, 0, 0})},
      {{FrameType::kWindowUpdate, flag::kAck | flag::kFin, 0x01020304, 0},
       bytes({0, 1, 0, 6, 1, 2, 3, 4, 0, 0, 0, 0})},
      {{FrameType::kWindowUpdate, flag::kRst, 0xfffffffe, 0},
       bytes({0, 1, 0, 8, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 0})},
      {{FrameType::kPing, flag::kAck, 0, 0xdeadbeef},
       bytes({0, 2, 0, 2, 0, 0, 0, 0, 0xde, 0xad, 0xbe, 0xef})},
      {{FrameType::kGoAway, 0, 0, 1}, bytes({0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
  };
  for (const auto& c : cases) {
    std::string out;
    append_header(out, c.header);
    EXPECT_EQ(out, c.wire);
    auto parsed = parse_header(c.wire);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, c.header);
  }
}

TEST(YamuxFrameTest, RefusesOtherVersionsUnknownTypesAndShortHeaders) {
  struct Case {
    std::string wire;
    std::string error;
  };
  // Type 4 is the first past the known 0 to 3. Type 0xff must be reported as 255, not as a
  // negative char.
  const Case cases[] = {
      {bytes({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), "unsupported protocol version 1"},
      {bytes({0, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), "unknown frame type 4"},
      {bytes({0, 0xff, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), "unknown frame type 255"},
      {bytes({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}), "frame header of 11 bytes"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_header(c.wire);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.error);
  }
}

}  // namespace
}  // namespace fernwick::net::yamux
