/*
 * Checks that a mask built from several secrets hides each of them in a text.
 */
#include "game/process/secret_mask.h"

#include <gtest/gtest.h>

namespace fernwick::game::process {
namespace {

TEST(SecretMaskTest, HidesEveryOccurrenceOfEverySecret) {
  // The first secret contains the second and must become one mask, not `********.token`.
  const SecretMask mask({"eyJhbGciOi.token", "eyJhbGciOi", "", "ab"});
  EXPECT_EQ(mask.apply("--accessToken eyJhbGciOi.token x eyJhbGciOi"),
            "--accessToken ******** x ********");
  EXPECT_EQ(mask.apply("ab stays, short texts are no secrets"),
            "ab stays, short texts are no secrets");
  EXPECT_EQ(SecretMask().apply("unchanged"), "unchanged");
}

}  // namespace
}  // namespace fernwick::game::process
