#include "telemetry/presence/ipc_frame.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::presence {
namespace {

TEST(IpcFrame, HeaderIsTwoLittleEndianWordsBeforeThePayload) {
  const std::string bytes = encode_frame(Opcode::kFrame, R"({"a":1})");
  EXPECT_EQ(bytes, std::string("\x01\x00\x00\x00\x07\x00\x00\x00", 8) + R"({"a":1})");
  auto header = decode_header(std::string_view(bytes).substr(0, 8));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->first, Opcode::kFrame);
  EXPECT_EQ(header->second, 7u);
  const std::string pong = encode_frame(Opcode::kPong, std::string(300, 'x'));
  EXPECT_EQ(pong.substr(0, 8), std::string("\x04\x00\x00\x00\x2c\x01\x00\x00", 8));
}

TEST(IpcFrame, RefusesHeadersThatNoDiscordSends) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\x05\x00\x00\x00\x00\x00\x00\x00", 8), "unknown opcode 5"},
      {std::string("\x01\x00\x00\x00\x01\x00\x10\x00", 8), "frame of 1048577 bytes is too long"},
      {std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8), "frame of 4294967295 bytes is too long"},
      {std::string("\x01\x00\x00", 3), "short frame header"},
  };
  for (const auto& [header, text] : cases) {
    auto decoded = decode_header(header);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), text);
  }
}

}  // namespace
}  // namespace fernwick::telemetry::presence
