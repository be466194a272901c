/*
 * Verifies that an identifier is escaped into exactly one URL path segment, or refused when no
 * escaping could achieve that.
 */
#include "social/path_segment.h"

#include <gtest/gtest.h>

#include "social/social_error.h"

namespace fernwick::social {
namespace {

TEST(PathSegmentTest, AnIdentifierStaysOneSegmentOfThePath) {
  // Letters, digits and - _ . ~ pass through, and every other byte shown is escaped on its own, so
  // the two-byte ü becomes %C3%BC. Three dots have no special meaning in a path and stay as they
  // are.
  const std::pair<std::string, std::string> cases[] = {
      {"p-1_a.b~c", "p-1_a.b~c"},
      {"x/../../me/profile", "x%2F..%2F..%2Fme%2Fprofile"},
      {"../me/profile", "..%2Fme%2Fprofile"},
      {"a?b", "a%3Fb"},
      {"c d", "c%20d"},
      {"%2F", "%252F"},
      {"a#b", "a%23b"},
      {std::string("a\0b", 3), "a%00b"},
      {"\xc3\xbc", "%C3%BC"},
      {"...", "..."},
  };
  for (const auto& [identifier, segment] : cases) {
    EXPECT_EQ(path_segment("social: post", identifier), segment) << identifier;
  }
}

TEST(PathSegmentTest, IdentifiersThatNameNoSegmentAreRefused) {
  for (const std::string identifier : {"", ".", ".."}) {
    try {
      path_segment("social: delete post", identifier);
      // Without this, an accepted identifier would let the test pass, since the comparison sits in
      // the catch block.
      ADD_FAILURE() << "accepted \"" << identifier << "\"";
    } catch (const SocialError& e) {
      EXPECT_EQ(std::string(e.what()),
                "social: delete post: invalid identifier \"" + identifier + "\"");
    }
  }
}

}  // namespace
}  // namespace fernwick::social
