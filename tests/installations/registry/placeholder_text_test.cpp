/*
 * Checks that text counts as a placeholder only when, apart from surrounding blanks, it starts
 * with a dollar sign and brace and ends with the closing brace.
 */
#include "installations/registry/placeholder_text.h"

#include <gtest/gtest.h>

namespace fernwick::installations::registry {
namespace {

TEST(PlaceholderText, OnlyDollarBraceTextsAreBuildPlaceholders) {
  for (std::string_view yes : {"${file.jarVersion}", "  ${file.jarVersion}\t", "${}"}) {
    EXPECT_TRUE(is_placeholder_text(yes)) << yes;
  }
  for (std::string_view no : {"${", "1.2.3", "", "x${a}", "${a} x"}) {
    EXPECT_FALSE(is_placeholder_text(no)) << no;
  }
}

}  // namespace
}  // namespace fernwick::installations::registry
