/*
 * Checks how version strings are parsed and ranked, using a sorted list whose neighbours are
 * compared in both directions and a list of strings that must not parse.
 */
#include "telemetry/updater/semantic_version.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::updater {
namespace {

TEST(SemanticVersion, OrdersBySemanticVersionPrecedence) {
  // Each entry ranks strictly below the next.
  const char* ascending[] = {
      "1.9.9",        "2.0.6",         "2.0.7-alpha", "2.0.7-alpha.1", "2.0.7-alpha.beta",
      "2.0.7-beta.2", "2.0.7-beta.11", "2.0.7-rc.1",  "2.0.7",         "2.0.10",
      "2.1.0",        "10.0.0"};
  // Stopping at i + 1 keeps the second index in range: 12 entries give 11 pairs. The entry beta.11
  // above beta.2 shows that numeric parts compare as numbers, not as text.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = SemanticVersion::parse(ascending[i]);
    auto higher = SemanticVersion::parse(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_EQ(compare(*lower, *higher), std::strong_ordering::less)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(compare(*higher, *lower), std::strong_ordering::greater);
  }
  EXPECT_EQ(compare(*SemanticVersion::parse("v2.0.7"), *SemanticVersion::parse("2.0.7")),
            std::strong_ordering::equal);
  // Build metadata breaks the tie here, although Semantic Versioning leaves it out of precedence.
  EXPECT_EQ(compare(*SemanticVersion::parse("2.0.7+b"), *SemanticVersion::parse("2.0.7+a")),
            std::strong_ordering::greater);
}

TEST(SemanticVersion, RefusesWhatIsNoVersion) {
  // Leading zeros are refused in the core (02.0.7) and in a numeric pre-release part (2.0.7-01).
  for (const char* text : {"", "2", "2.0", "2.0.7.1", "02.0.7", "2.0.x", "2.0.7-", "2.0.7-01",
                           "2.0.7+", "2..7", "latest"}) {
    EXPECT_FALSE(SemanticVersion::parse(text)) << text;
  }
}

}  // namespace
}  // namespace fernwick::telemetry::updater
