#include "installations/content/archive_opener.h"

#include <gtest/gtest.h>

#include "installations/content/content_entries.h"
#include "installations/content/mod_metadata.h"
#include "installations/content/pack_metadata.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::installations::content {
namespace {

namespace fs = std::filesystem;
using test::write_file;
using test::write_zip;

TEST(ArchiveOpener, RealJarsReadThroughTheArchiveLayer) {
  test::TempFolder mods;
  write_zip(mods / "fabric.jar",
            {{"META-INF/", "", test::ZipMember::Kind::Directory},
             {"fabric.mod.json", R"({"name":"Fab","version":"1.0","icon":"assets/i.png"})"},
             {"assets/i.png", "PNG"},
             {"optifine/Installer.class", "class"}});
  write_zip(mods / "forge.jar",
            {{"META-INF/mods.toml", "[[mods]]\ndisplayName=\"Forge Mod\"\nversion=\"${v}\"\n"},
             {"META-INF/MANIFEST.MF", "Implementation-Version: 7.1\n"}});
  write_zip(mods / "big.jar", {{"mcmod.info", std::string(kTextEntryCap + 100, ' ')}});
  write_file(mods / "text.jar", "not a zip");

  const auto fabric = open_archive_entries(mods / "fabric.jar");
  ASSERT_TRUE(fabric);
  const auto meta = read_mod_metadata(*fabric);
  EXPECT_EQ(meta.name, "Fab");
  EXPECT_TRUE(meta.is_optifine);
  EXPECT_EQ(icon_data_uri(*fabric, "/assets/i.png"), "data:image/png;base64,UE5H");
  EXPECT_EQ((*fabric)("META-INF/", 10), std::nullopt);  // folders are no entries to read
  EXPECT_EQ(read_mod_metadata(*open_archive_entries(mods / "forge.jar")).version, "7.1");
  // A long entry is cut at its cap.
  EXPECT_EQ((*open_archive_entries(mods / "big.jar"))("mcmod.info", kTextEntryCap)->size(),
            kTextEntryCap);
  EXPECT_FALSE(open_archive_entries(mods / "text.jar"));

  const auto listed = scan_content_folder(mods.path(), kMods, &open_archive_entries);
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  for (const auto& e : *listed) names.push_back(e.name + "/" + e.version);
  // The OptiFine-marked jar stays out of the answer.
  EXPECT_EQ(names, (std::vector<std::string>{"big/", "Forge Mod/7.1", "text/?"}));
}

// pack.mcmeta is read whole for its description, but only up to the text cap: a longer one (a
// few kilobytes of zip that inflate to gigabytes) gives no metadata and is never held whole.
TEST(ArchiveOpener, APackMetaLongerThanTheTextCapGivesNoMetadata) {
  test::TempFolder packs;
  const std::string meta = R"({"pack":{"description":"Long"}})";
  write_zip(
      packs / "fits.zip",
      {{"pack.mcmeta", meta + std::string(kTextEntryCap - meta.size(), ' ')}, {"pack.png", "PNG"}});
  write_zip(packs / "long.zip",
            {{"pack.mcmeta", meta + std::string(kTextEntryCap, ' ')}, {"pack.png", "PNG"}});
  const auto fits = read_pack_meta(*open_archive_entries(packs / "fits.zip"));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->description, "Long");
  EXPECT_EQ(fits->icon_path, "pack.png");
  EXPECT_EQ(read_pack_meta(*open_archive_entries(packs / "long.zip")), std::nullopt);
}

}  // namespace
}  // namespace fernwick::installations::content
