// The page's road to pictures on disk answers only image files directly inside the allowed
// folders.
#include "shell/asset_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "util/text/percent.h"

namespace fernwick::shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIconFile = "\x89PNG\r\n\x1a\n-rest-of-image";

std::string query_for(const fs::path& path) {
  return "path=" + util::text::url_encode(path.string());
}

TEST(AssetRequest, AnswersOnlyPicturesDirectlyInsideTheAllowedFolders) {
  test::TempFolder temp;
  const fs::path icons = temp / "icons";
  test::write_file(icons / "grass.png", kIconFile);
  test::write_file(icons / "Photo.JPG", "\xFF\xD8\xFF\xE0jpeg");
  test::write_file(icons / "notes.txt", "text");
  test::write_file(icons / "inner" / "deep.png", kIconFile);
  test::write_file(temp / "secret.png", kIconFile);
  fs::create_symlink(temp / "secret.png", icons / "link.png");
  const std::vector<fs::path> folders{icons};

  const auto grass = read_asset(query_for(icons / "grass.png"), folders);
  ASSERT_TRUE(grass.has_value());
  EXPECT_EQ(grass->body, kIconFile);
  EXPECT_EQ(grass->content_type, "image/png");
  const auto photo = read_asset("x=1&" + query_for(icons / "Photo.JPG"), folders);
  ASSERT_TRUE(photo.has_value());
  EXPECT_EQ(photo->content_type, "image/jpeg");

  const std::vector<std::string> refused = {
      query_for(icons / "notes.txt"),              // not a picture
      query_for(icons / "inner" / "deep.png"),     // below the folder, not in it
      query_for(temp / "secret.png"),              // outside
      query_for(icons / ".." / "secret.png"),      // outside through ".."
      query_for(icons / "link.png"),               // a link that leads outside
      query_for(icons / "missing.png"),            // absent
      query_for(icons),                            // a folder
      "path=",                                     // empty
      query_for(icons / "grass.png") + "%00.txt",  // a name cut short at a NUL byte
      "other=" + util::text::url_encode((icons / "grass.png").string()),  // no path key
  };
  for (const auto& query : refused) EXPECT_FALSE(read_asset(query, folders).has_value()) << query;
  EXPECT_FALSE(read_asset(query_for(icons / "grass.png"), {}).has_value()) << "no folder allowed";
}

}  // namespace
}  // namespace fernwick::shell
