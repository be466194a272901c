/*
 * Runs the fontconfig-backed collection on real font files. The fixture copies two DejaVu fonts
 * and one broken file into a folder under a temporary home, and each test opens only the folders
 * it names, so the results do not depend on what else is installed.
 */
#include "fonts/fontconfig_collection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.h"

namespace fernwick::fonts {
namespace {

namespace fs = std::filesystem;

// The DejaVu fonts come with fontconfig on Debian; they give known, stable design metrics.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

class FontconfigCollectionTest : public test::TempHomeTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kDejaVu / "DejaVuSans.ttf") || !fs::exists(kDejaVu / "DejaVuSansMono.ttf")) {
      // Skipping in SetUp also keeps the test body from running, so the tests can rely on both
      // copies being there.
      GTEST_SKIP() << "DejaVu fonts are not installed";
    }
    dir_ = home() / "fonts";
    fs::create_directories(dir_);
    fs::copy_file(kDejaVu / "DejaVuSans.ttf", dir_ / "DejaVuSans.ttf");
    fs::copy_file(kDejaVu / "DejaVuSansMono.ttf", dir_ / "DejaVuSansMono.ttf");
    // A file that only looks like a font is not listed and breaks nothing.
    std::ofstream(dir_ / "Broken.ttf") << "not a font";
  }
  fs::path dir_;
};

TEST_F(FontconfigCollectionTest, ListsFamiliesWithKindsAndDesignMetrics) {
  auto fonts = open_font_dirs({dir_});
  const auto infos = installed_font_families(*fonts);
  // Two families from three files: Broken.ttf is missing from the list. The assertion stops the
  // test before the indexing below could run past the end.
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].name, "DejaVu Sans");
  EXPECT_EQ(infos[0].kind, FontKind::Regular);
  EXPECT_EQ(infos[1].name, "DejaVu Sans Mono");
  EXPECT_EQ(infos[1].kind, FontKind::Monospace);
  for (const FontInfo& info : infos) {
    EXPECT_EQ(info.metrics.units_per_em, 2048u) << info.name;
    EXPECT_GT(info.metrics.ascent, 0) << info.name;
    // Descent is signed and lies below the baseline, hence negative.
    EXPECT_LT(info.metrics.descent, 0) << info.name;
    EXPECT_GT(info.metrics.cap_height, info.metrics.x_height) << info.name;
    EXPECT_GT(info.metrics.x_height, 0) << info.name;
    EXPECT_GE(info.metrics.line_gap, 0) << info.name;
  }
}

TEST_F(FontconfigCollectionTest, AnEmptyFolderGivesAnEmptyList) {
  const fs::path empty = home() / "none";
  fs::create_directories(empty);
  auto fonts = open_font_dirs({empty});
  EXPECT_TRUE(installed_font_families(*fonts).empty());
  // The fixture did copy DejaVu Sans, but into another folder, so only the opened folders may be
  // searched.
  EXPECT_EQ(fonts->find_family("DejaVu Sans"), nullptr);
}

}  // namespace
}  // namespace fernwick::fonts
