/*
 * Checks the fullscreen switch in options.txt, first as pure text through with_fullscreen, then on
 * disk through adjust_options_file.
 */
#include "game/launch/options_file.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::game::launch {
namespace {

using test::read_file;
using test::write_file;

TEST(WithFullscreenTest, ChangesOnlyTheFullscreenLineAndKeepsLineEnds) {
  EXPECT_EQ(with_fullscreen("a:1\r\nfullscreen:false\r\nb:2\r\n", true),
            "a:1\r\nfullscreen:true\r\nb:2\r\n");
  EXPECT_EQ(with_fullscreen("fullscreen:true\nlast", false), "fullscreen:false\nlast");
  // A text without a fullscreen line does not gain one.
  EXPECT_EQ(with_fullscreen("", true), "");
}

TEST(AdjustOptionsFileTest, WritesOnlyWhenTheChoiceIsSetAndDiffers) {
  test::TempFolder dir;
  const auto options = dir.path() / "options.txt";
  write_file(options, "version:3465\r\nfullscreen:false\r\n");
  // The time stamp can reveal a rewrite with identical bytes, which comparing the contents would
  // miss.
  const auto before = std::filesystem::last_write_time(options);
  // No choice leaves the file alone, and so does the next call, since false is what the file
  // already says.
  adjust_options_file(dir.path(), std::nullopt);
  adjust_options_file(dir.path(), false);
  EXPECT_EQ(std::filesystem::last_write_time(options), before);
  EXPECT_EQ(read_file(options), "version:3465\r\nfullscreen:false\r\n");

  adjust_options_file(dir.path(), true);
  EXPECT_EQ(read_file(options), "version:3465\r\nfullscreen:true\r\n");

  // No file: nothing is created.
  test::TempFolder empty;
  adjust_options_file(empty.path(), true);
  EXPECT_FALSE(std::filesystem::exists(empty.path() / "options.txt"));
}

}  // namespace
}  // namespace fernwick::game::launch
