/*
 * Checks how a name from a URL becomes a path in the media folder, and how a path gets its MIME
 * type. The first test uses real files, since only an existing regular file is found; the second
 * works on names alone and needs no files.
 */
#include "media/media_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace fernwick::media {
namespace {

namespace fs = std::filesystem;

class ResolveMediaFile : public test::TempHomeTest {
 protected:
  void SetUp() override {
    media_ = home() / ".fernwick" / "media";
    // Most of the refused names have something real behind them: a file in a subfolder, a folder
    // named like an image, a hidden file and a settings file one level up. A missing file
    // therefore cannot explain those refusals.
    fs::create_directories(media_ / "sub");
    fs::create_directories(media_ / "folder.png");
    for (const char* name : {"My Clip.MP4", "sub/file.png", ".hidden.png"}) {
      std::ofstream(media_ / name) << "x";
    }
    std::ofstream(home() / ".fernwick" / "common.json") << "{}";
  }
  fs::path media_;
};

TEST_F(ResolveMediaFile, FindsOnlyRegularFilesDirectlyInTheFolder) {
  // The name is percent-decoded before the lookup, and its letter case is kept.
  EXPECT_EQ(resolve_media_file(media_, "My%20Clip.MP4"), media_ / "My Clip.MP4");
  // The checks must hold after decoding: %2F and %5C turn into separators, and %2E%2E into two
  // dots, in either letter case.
  const std::vector<std::string> refused = {
      "",
      "..%2Fcommon.json",
      "%2e%2e%2fcommon.json",
      "..",
      "%2E%2E",
      ".hidden.png",
      "sub%2Ffile.png",
      "sub%5Cfile.png",
      "folder.png",
      "missing.png",
      // A NUL byte would cut the name short in the system call: "My Clip.MP4\0.png".
      "My%20Clip.MP4%00.png",
      "My%20Clip.MP4%00",
  };
  for (const std::string& name : refused) {
    EXPECT_EQ(resolve_media_file(media_, name), std::nullopt) << name;
  }
}

TEST(MimeTypeForPath, UsesTheLastExtensionWithoutCase) {
  // Only the last extension decides, so "clip.txt.mp4" is a video and "archive.png.txt" is not an
  // image. A missing, unknown or undecodable extension gets the general binary type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.mp4", "video/mp4"},
      {"a.M4V", "video/mp4"},
      {"a.webm", "video/webm"},
      {"a.JPG", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.png", "image/png"},
      {"a.gif", "image/gif"},
      {"a.webp", "image/webp"},
      {"a.txt", "application/octet-stream"},
      {".mp4", "application/octet-stream"},
      {"noext", "application/octet-stream"},
      {"archive.png.txt", "application/octet-stream"},
      {"clip.txt.mp4", "video/mp4"},
      {"a.\xFF", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(mime_type_for_path(fs::path("/m") / name), type) << name;
  }
}

}  // namespace
}  // namespace fernwick::media
