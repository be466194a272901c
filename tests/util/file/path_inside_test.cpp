/*
 * Checks that path_inside joins a relative path to a root, reading backslashes as separators and
 * dropping "." parts, and gives no value for paths that stays_inside refuses too.
 */
#include "util/file/path_inside.h"

#include <vector>

#include <gtest/gtest.h>

namespace fernwick::util::file {
namespace {

TEST(PathInside, KeepsDownloadedPathsBelowTheRoot) {
  const std::filesystem::path root = "/games/main";
  EXPECT_EQ(path_inside(root, "data/client.lzma").value(), root / "data" / "client.lzma");
  EXPECT_EQ(path_inside(root, "a\\b/./c").value(), root / "a" / "b" / "c");
  EXPECT_EQ(path_inside(root, "..a/b").value(), root / "..a" / "b");
  // "a/.." and "." would end at the root itself, which is refused as well.
  for (std::string_view hostile :
       std::vector<std::string_view>{"../x", "a/../../x", "a/..", "/etc/passwd", "\\x", "C:/x", "",
                                     ".", std::string_view("a\0b", 3)}) {
    EXPECT_FALSE(path_inside(root, hostile)) << hostile;
    EXPECT_FALSE(stays_inside(hostile)) << hostile;
  }
}

}  // namespace
}  // namespace fernwick::util::file
