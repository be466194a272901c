/*
 * Checks that validate_file_name takes a bare file name and throws FileNameError for one with a
 * separator, two dots in a row or a NUL byte, and that checked_path lets an absolute path through
 * but refuses a NUL.
 */
#include "util/file/file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::util::file {
namespace {

namespace fs = std::filesystem;

// Turns both outcomes into text for the table: "" for an accepted name, the message for a refused
// one.
std::string failure_of(std::string_view name) {
  try {
    validate_file_name(name);
    return "";
  } catch (const FileNameError& e) {
    return e.what();
  }
}

TEST(ValidateFileName, RefusesNamesThatCouldLeaveOrNameTheFolder) {
  struct Case {
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"sodium.jar", ""},
      {"sodium.jar.disabled", ""},
      {".hidden.jar", ""},
      {"name with spaces.zip", ""},
      {"../common.json", "Invalid filename"},
      {"..", "Invalid filename"},
      {"mod..jar", "Invalid filename"},
      {"sub/mod.jar", "Invalid filename"},
      {"/etc/passwd", "Invalid filename"},
      {"sub\\mod.jar", "Invalid filename"},
      {"", "Invalid filename"},
      {".", "Invalid filename"},
      {std::string("mod.jar\0.png", 12), "Invalid filename"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.name), c.error) << c.name;
}

TEST(CheckedPath, RefusesANulByteAnywhere) {
  EXPECT_EQ(checked_path("/games/main"), fs::path("/games/main"));
  // The explicit lengths keep the NUL in the string; without them "/games\0/x" would shrink to
  // "/games".
  for (const std::string& text :
       {std::string("/games\0/x", 9), std::string("\0", 1), std::string("/etc/passwd\0.png", 16)}) {
    EXPECT_THROW(checked_path(text), FileNameError);
  }
}

}  // namespace
}  // namespace fernwick::util::file
