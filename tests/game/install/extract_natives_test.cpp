/*
 * Unpacks native libraries from small jars built in a temporary folder. Files are chosen by
 * extension and stored flat under their bare names, and a file already in the target wins over a
 * later one, so the order of the jars matters.
 */
#include "game/install/extract_natives.h"

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::game::install {
namespace {

namespace fs = std::filesystem;

TEST(ExtractNativesTest, OnlyNativeLibrariesLandSideBySideAndExistingOnesStay) {
  test::TempFolder sandbox("natives");
  // The extension match respects case, so UPPER.SO is skipped, and a file called just ".so" counts
  // as a name without an extension.
  test::write_zip(sandbox / "a.jar", {{"META-INF/MANIFEST.MF", "m"},
                                      {"windows/x64/a/b.dll", "dll"},
                                      {"linux/x64/liblwjgl.so", "so from a"},
                                      {"UPPER.SO", "skipped"},
                                      {".so", "no extension"},
                                      {"org/lwjgl/Sys.class", "class"},
                                      {"../../liboutside.so", "refused"}});
  test::write_zip(sandbox / "b.jar", {{"liblwjgl.so", "so from b"}, {"libopenal.so", "openal"}});
  const fs::path target = sandbox / "versions" / "1.0" / "natives" / "natives-linux";
  // Stands for an earlier launch; the b.dll in a.jar must not replace it.
  test::write_file(target / "b.dll", "already unpacked");

  // Succeeds although one entry is refused: such an entry is skipped and does not fail the jar.
  ASSERT_TRUE(extract_natives(sandbox / "a.jar", target));
  ASSERT_TRUE(extract_natives(sandbox / "b.jar", target));

  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(target))
    names.insert(item.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"b.dll", "liblwjgl.so", "libopenal.so"}));
  EXPECT_EQ(test::read_file(target / "b.dll"), "already unpacked");
  // Both jars carry this name, and a.jar was unpacked first.
  EXPECT_EQ(test::read_file(target / "liblwjgl.so"), "so from a");
  EXPECT_FALSE(fs::exists(sandbox / "liboutside.so"));
  EXPECT_FALSE(fs::exists(sandbox / "versions" / "liboutside.so"));
}

TEST(ExtractNativesTest, AJarThatIsNoArchiveFails) {
  test::TempFolder sandbox("natives");
  test::write_file(sandbox / "broken.jar", "404 Not Found");

  const auto extracted = extract_natives(sandbox / "broken.jar", sandbox / "out");

  ASSERT_FALSE(extracted);
  // The message has to name the jar, or the user could not tell which one is damaged.
  EXPECT_NE(std::string(extracted.error().what()).find("broken.jar"), std::string::npos);
}

}  // namespace
}  // namespace fernwick::game::install
