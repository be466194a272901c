/*
 * Checks the JSON texts exchanged with the tunnel server: the exact bytes of the authentication
 * message, and which replies, control frames and stream preambles are accepted. Unknown keys are
 * ignored, while a missing type or a value of the wrong kind is an error.
 */
#include "coop/tunnel/tunnel_messages.h"

#include <gtest/gtest.h>

namespace fernwick::coop::tunnel {
namespace {

// The quote inside the token must come out escaped, or it would end the JSON string early.
TEST(TunnelMessagesTest, AuthMessageIsCompactWithSortedKeys) {
  EXPECT_EQ(auth_message("tok\"en", "abcdefghij"),
            R"({"host_token":"tok\"en","session_id":"abcdefghij","type":"auth"})");
}

TEST(TunnelMessagesTest, ReadsTheTunnelServersTexts) {
  auto ok = deserialize_auth_reply(R"({"type":"auth_ok","message":"hi","extra":[1]})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->type, "auth_ok");
  EXPECT_EQ(ok->message, "hi");

  auto missing = deserialize_auth_reply(R"({"message":"x"})");
  ASSERT_FALSE(missing.has_value());
  // Only the start is compared, since the position in the text follows it.
  EXPECT_EQ(missing.error().rfind("missing field `type`", 0), 0u) << missing.error();

  struct FrameCase {
    std::string text;
    bool ok;
    std::optional<std::uint32_t> count;
  };
  // A missing count is fine, but one that is present must fit 32 unsigned bits: 4294967296 is
  // 2^32, one more than the largest value.
  const FrameCase frames[] = {
      {R"({"type":"players","count":3})", true, 3},
      {R"({"type":"players"})", true, std::nullopt},
      {R"({"type":"players","count":-1})", false, std::nullopt},
      {R"({"type":"players","count":1.5})", false, std::nullopt},
      {R"({"type":"players","count":4294967296})", false, std::nullopt},
      {R"({"count":1})", false, std::nullopt},
      {R"(["players",3])", false, std::nullopt},
      {"not json", false, std::nullopt},
  };
  for (const auto& c : frames) {
    SCOPED_TRACE(c.text);
    auto frame = deserialize_control_frame(c.text);
    ASSERT_EQ(frame.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(frame->count, c.count);
    }
  }

  struct PreambleCase {
    std::string bytes;
    bool ok;
  };
  // peer_ip may be left out, but has to be a string when present. An empty body is no JSON at all,
  // and valid JSON other than an object is refused too.
  const PreambleCase preambles[] = {
      {"{}", true},
      {R"({"peer_ip":"203.0.113.9","other":true})", true},
      {R"({"peer_ip":5})", false},
      {"", false},
      {"[]", false},
      {"null", false},
  };
  for (const auto& c : preambles) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(deserialize_stream_preamble(c.bytes).has_value(), c.ok);
  }
}

}  // namespace
}  // namespace fernwick::coop::tunnel
