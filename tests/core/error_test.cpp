/*
 * Confirms that an Error caught as std::exception returns from what() exactly the text it was
 * built with.
 */
#include "core/error.h"

#include <gtest/gtest.h>

namespace fernwick {
namespace {

TEST(ErrorTest, MessageIsTheUserText) {
  try {
    throw Error("Failed to open installation directory: denied");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Failed to open installation directory: denied");
  }
}

}  // namespace
}  // namespace fernwick
