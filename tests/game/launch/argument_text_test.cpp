#include "game/launch/argument_text.h"

#include <gtest/gtest.h>

namespace fernwick::game::launch {
namespace {

using Words = std::vector<std::string>;

TEST(SplitArgumentsTest, SplitsLikeAShellWithoutExpansions) {
  struct Case {
    const char* text;
    Words words;
  };
  const Case cases[] = {
      {"-Xss1M  -Dname=\"a b\" -Dother='c d'", {"-Xss1M", "-Dname=a b", "-Dother=c d"}},
      {"# a comment\n-Da", {"-Da"}},
      {"#only a comment", {}},
      {"-Dx#y", {"-Dx#y"}},
      {"\"\" ''", {"", ""}},
      {"a\\ b", {"a b"}},
      {"\"\\$HOME \\q\"", {"$HOME \\q"}},
      {"$(rm -rf ~) `id`", {"$(rm", "-rf", "~)", "`id`"}},
      {"ends\\", {"ends\\"}},
      {"  \t\n", {}},
  };
  for (const auto& c : cases) {
    const auto words = split_arguments(c.text);
    ASSERT_TRUE(words.has_value()) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
  EXPECT_FALSE(split_arguments("-Da=\"open").has_value());
  EXPECT_FALSE(split_arguments("'open").has_value());
}

TEST(RemoveArgumentTest, AnOptionTakesItsValueAlong) {
  struct Case {
    Words list;
    const char* argument;
    bool found;
    Words after;
  };
  const Case cases[] = {
      {{"--width", "854", "--height", "480"}, "--width", true, {"--height", "480"}},
      {{"--width", "854", "--height", "480"}, "854", true, {"--width", "854", "--height", "480"}},
      {{"--width", "854"}, "--fullscreen", false, {"--width", "854"}},
      {{"--demo", "--width", "854"}, "--demo", true, {"--width", "854"}},
  };
  for (auto c : cases) {
    EXPECT_EQ(remove_argument(c.list, c.argument), c.found) << c.argument;
    EXPECT_EQ(c.list, c.after) << c.argument;
  }
}

TEST(SplitLeadingDigitsTest, SplitsOffTheDigits) {
  const auto split = split_leading_digits("17.0.2");
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->first, "17");
  EXPECT_EQ(split->second, ".0.2");
  EXPECT_EQ(split_leading_digits("21")->second, "");
  EXPECT_FALSE(split_leading_digits("v17").has_value());
  EXPECT_FALSE(split_leading_digits("").has_value());
}

}  // namespace
}  // namespace fernwick::game::launch
