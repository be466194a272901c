#include "util/file/file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::util::file {
namespace {

namespace fs = std::filesystem;

std::string failure_of(const fs::path& folder, std::string_view name) {
  try {
    file_in_folder(folder, name);
    return "";
  } catch (const FileNameError& e) {
    return e.what();
  }
}

TEST(FileInFolder, RefusesNamesThatCouldLeaveOrNameTheFolder) {
  const fs::path folder = "/games/inst/mods";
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
  for (const Case& c : cases) EXPECT_EQ(failure_of(folder, c.name), c.error) << c.name;
  EXPECT_EQ(file_in_folder(folder, "sodium.jar"), folder / "sodium.jar");
}

TEST(LiesBelow, ComparesComponentsAfterNormalising) {
  struct Case {
    fs::path folder, path;
    bool below;
  };
  const std::vector<Case> cases = {
      {"/a/mods", "/a/mods/x.jar", true},
      {"/a/mods/", "/a/mods/x.jar", true},
      {"/a/mods", "/a/mods", false},
      {"/a/mods", "/a/mods/", false},
      {"/a/mods", "/a/mods/.", false},
      {"/a/mods", "/a/mods/../x.jar", false},
      {"/a/mods", "/a/modsx/x.jar", false},
      {"/a/mods", "/etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lies_below(c.folder, c.path), c.below) << c.folder << " " << c.path;
  }
}

}  // namespace
}  // namespace fernwick::util::file
