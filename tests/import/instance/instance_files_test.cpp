/*
 * Exercises the helpers that turn icon files into data URLs, count an instance's content and judge
 * names and paths. Each test that needs files builds them in its own TempFolder, mostly through
 * write(), which also makes the parent folders, so the tests share no state. The icon files hold
 * plain text, because the image type is taken from the extension and not from the bytes.
 */
#include "import/instance/instance_files.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::import::instance {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(InstanceFilesTest, IconsAreDataUrlsByExtension) {
  fernwick::test::TempFolder temp;
  // Three bytes give four base64 characters without padding, "abc" to "YWJj"; the extension counts
  // in upper case too.
  write(temp / "icon.PNG", "abc");
  EXPECT_EQ(encode_icon_file(temp / "icon.PNG"), "data:image/png;base64,YWJj");
  write(temp / "icon.gif");
  EXPECT_EQ(encode_icon_file(temp / "icon.gif"), std::nullopt);
  EXPECT_EQ(encode_icon_file(temp / "missing.png"), std::nullopt);

  write(temp / "icons" / "k.webp");
  write(temp / "icons" / "k.png");
  write(temp / "icons" / "only.svg");
  fs::create_directories(temp / "icons" / "dir.png");
  write(temp / "icons" / "dir.webp");
  // For "k" the png is preferred to the webp. For "dir" the png is a folder, so the search moves
  // on to the webp.
  EXPECT_TRUE(find_icon_by_key(temp / "icons", "k")->starts_with("data:image/png;"));
  EXPECT_TRUE(find_icon_by_key(temp / "icons", "only")->starts_with("data:image/svg+xml;"));
  EXPECT_TRUE(find_icon_by_key(temp / "icons", "dir")->starts_with("data:image/webp;"));

  write(temp / "svgonly" / "a.svg");
  // An SVG is found by key above, but is not taken when a folder is searched for its first image.
  EXPECT_EQ(first_image_in_dir(temp / "svgonly"), std::nullopt);
  write(temp / "jpg" / "A.JPG");
  EXPECT_TRUE(first_image_in_dir(temp / "jpg")->starts_with("data:image/jpeg;"));
}

TEST(InstanceFilesTest, NamedIconsStayInsideTheInstanceWhenConfined) {
  fernwick::test::TempFolder temp;
  write(temp / "outside.png");
  write(temp / "inst" / "in.png");
  fs::create_symlink(temp / "outside.png", temp / "inst" / "link.png");
  EXPECT_TRUE(encode_named_icon(temp / "inst", "in.png", true));
  EXPECT_TRUE(encode_named_icon(temp / "inst", (temp / "outside.png").string(), false));
  EXPECT_FALSE(encode_named_icon(temp / "inst", (temp / "outside.png").string(), true));
  EXPECT_FALSE(encode_named_icon(temp / "inst", "../outside.png", true));
  // The link lies inside the instance and its target does not, so the resolved place is what
  // counts.
  EXPECT_FALSE(encode_named_icon(temp / "inst", "link.png", true));
}

TEST(InstanceFilesTest, CountsContentAndWorlds) {
  fernwick::test::TempFolder temp;
  write(temp / "mods" / "A.JAR");
  write(temp / "mods" / "b.jar.disabled");
  write(temp / "mods" / "c.zip");
  fs::create_directories(temp / "mods" / "d.jar");
  write(temp / "resourcepacks" / "p.zip");
  fs::create_directories(temp / "saves" / "World");
  write(temp / "saves" / "file");
  ImportableInstance counted;
  count_instance_content(temp.path(), counted);
  // A.JAR and b.jar.disabled count; c.zip has the wrong extension and d.jar is a folder. Among the
  // saves only the folder World counts.
  EXPECT_EQ(counted.mod_count, 2u);
  EXPECT_EQ(counted.resourcepack_count, 1u);
  EXPECT_EQ(counted.shaderpack_count, 0u);
  EXPECT_EQ(counted.world_count, 1u);
}

TEST(InstanceFilesTest, PlainNamesAndPlaces) {
  for (const char* good : {"net.fabricmc.intermediary", "org.lwjgl3", "a_b-c"})
    EXPECT_TRUE(is_plain_name(good)) << good;
  for (const char* bad : {"", ".", "..", "../../x", "a/b", "a\\b", "C:x"})
    EXPECT_FALSE(is_plain_name(bad)) << bad;
  // These paths need not exist: separators are evened out and case matters. same_location below
  // also resolves "..".
  EXPECT_TRUE(same_components("/a/b/", "/a//b"));
  EXPECT_FALSE(same_components("/a/B", "/a/b"));
  fernwick::test::TempFolder temp;
  fs::create_directories(temp / "x");
  EXPECT_TRUE(same_location(temp / "x", temp / "x" / ".." / "x"));
}

}  // namespace
}  // namespace fernwick::import::instance
