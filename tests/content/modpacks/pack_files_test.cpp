/*
 * Checks the steps between a parsed pack record and the list of files to install, using records
 * built in memory. Paths, loader ids and CDN links are tried as single strings. For CurseForge, a
 * manifest is first cut into chunks of file ids to look up, and the metadata found for them is
 * then joined with the manifest into resolved files. Refusals arrive as ModpackError, and the
 * tests compare its text.
 */
#include "content/modpacks/pack_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/pack_paths.h"

namespace fernwick::content::modpacks {
namespace {

using installations::registry::Modloader;
using installations::registry::ModloaderType;
using providers::curseforge::CurseForgeFile;

// Discards the resolved list and gives back only the refusal text. An exception of another type
// passes through and fails the calling test.
std::string resolve_error(const MrpackIndex& index) {
  try {
    resolve_mrpack_files(index);
  } catch (const ModpackError& e) {
    return e.what();
  }
  return "no error";
}

TEST(PackPathsTest, PathsThatLeaveTheGameDirectoryRefuseThePack) {
  // The last string is given its length, 12, because a plain literal would end at the NUL and
  // become "mods/a", a harmless path.
  for (const std::string& hostile :
       std::vector<std::string>{"../../x", "/etc/x", "C:/x", "mods\\..\\..\\x", "mods/../../x",
                                "\\\\server\\x", "", std::string("mods/a\0b.jar", 12)}) {
    MrpackIndex index;
    // A good file goes first, so the error shows that one bad path refuses the whole pack instead
    // of being skipped.
    index.files.push_back(MrpackFile{.path = "mods/fine.jar"});
    index.files.push_back(MrpackFile{.path = hostile});
    EXPECT_THAT(resolve_error(index), ::testing::StartsWith("Invalid path in modpack: "))
        << hostile;
  }
  // Backslashes count as separators and a leading "./" is dropped, so both spellings give the same
  // relative path.
  EXPECT_EQ(checked_pack_path("config\\mod\\a.toml"), std::filesystem::path("config/mod/a.toml"));
  EXPECT_EQ(checked_pack_path("./mods/a.jar"), std::filesystem::path("mods/a.jar"));
}

TEST(PackPathsTest, JarStemsAndLockableMods) {
  // A doubled ".jar" is stripped completely, while "A.JAR" keeps its ending because the suffix
  // match is case-sensitive.
  EXPECT_EQ(jar_stem("mods/a.jar.jar"), "a");
  EXPECT_EQ(jar_stem("mods\\A.JAR"), "A.JAR");
  EXPECT_EQ(jar_stem("plain"), "plain");
  EXPECT_TRUE(is_pack_mod_jar("mods/a.jar"));
  EXPECT_TRUE(is_pack_mod_jar("mods\\sodium.jar"));
  // The jar must sit directly in mods and end in lowercase ".jar"; "mods/jar" fails for want of
  // the dot.
  EXPECT_FALSE(is_pack_mod_jar("mods/sub/a.jar"));
  EXPECT_FALSE(is_pack_mod_jar("mods/A.JAR"));
  EXPECT_FALSE(is_pack_mod_jar("mods/jar"));
  EXPECT_FALSE(is_pack_mod_jar("resourcepacks/a.jar"));
}

TEST(PackLoadersTest, LoaderIdsAndDependencies) {
  // The text before the dash must match a whole loader name in lowercase, so "neoforge-47.1.3" is
  // not taken for Forge. An empty version after the dash is accepted, but a missing dash gives no
  // loader.
  const std::pair<std::string, std::optional<Modloader>> ids[] = {
      {"neoforge-47.1.3", Modloader{ModloaderType::kNeoForge, "47.1.3"}},
      {"forge-47.2.0", Modloader{ModloaderType::kForge, "47.2.0"}},
      {"fabric-0.15.3", Modloader{ModloaderType::kFabric, "0.15.3"}},
      {"quilt-0.23.0", Modloader{ModloaderType::kQuilt, "0.23.0"}},
      {"forge-", Modloader{ModloaderType::kForge, ""}},
      {"neoforge", std::nullopt},
      {"Forge-1", std::nullopt},
      {"liteloader-1", std::nullopt}};
  for (const auto& [id, loader] : ids) EXPECT_EQ(parse_cf_loader_id(id), loader) << id;

  // Fabric wins when a pack names both loaders; the game version alone yields none.
  EXPECT_EQ(loader_from_pack_dependencies(
                {{"minecraft", "1.20.1"}, {"quilt-loader", "0.21.0"}, {"fabric-loader", "0.15.0"}}),
            (Modloader{ModloaderType::kFabric, "0.15.0"}));
  EXPECT_EQ(loader_from_pack_dependencies({{"minecraft", "1.20.1"}}), std::nullopt);

  CfManifest manifest;
  // The first entry decides, even though the second is the one flagged true.
  manifest.minecraft.mod_loaders = {{"fabric-0.15.3", false}, {"forge-1", true}};
  EXPECT_EQ(manifest_loader(manifest), (Modloader{ModloaderType::kFabric, "0.15.3"}));
}

TEST(PackLoadersTest, CdnIds) {
  EXPECT_EQ(modrinth_cdn_ids("https://cdn.modrinth.com/data/P1/versions/V1/pack-mod.jar"),
            (std::pair<std::string, std::string>{"P1", "V1"}));
  EXPECT_EQ(modrinth_cdn_ids("https://cdn.modrinth.com/data/P1/files/x.jar"), std::nullopt);
  EXPECT_EQ(modrinth_cdn_ids("https://example.com/P1/versions/V1/x.jar"), std::nullopt);
}

// Required entries get file ids from 5000 and optional ones from 9500, so with the counts used
// here an id tells which kind it belongs to.
CfManifest manifest_of(int required, int optional) {
  CfManifest manifest;
  for (int i = 0; i < required; ++i) manifest.files.push_back({1000 + i, 5000 + i, true});
  for (int i = 0; i < optional; ++i) manifest.files.push_back({9000 + i, 9500 + i, false});
  return manifest;
}

// Leaves display_name alone, so the resolved name falls back on the file name without ".jar"
// unless a test fills it in.
CurseForgeFile cf_file(std::int64_t id, std::string name) {
  CurseForgeFile file;
  file.id = id;
  file.file_name = std::move(name);
  file.file_length = 10;
  return file;
}

TEST(CurseForgeResolutionTest, LookupsGoInHundredsOfRequiredIds) {
  // 250 required ids split into 100, 100 and 50. Had the 3 optional ones been included, the last
  // chunk would hold 53 and end in an optional id instead of 5000 + 249.
  const auto chunks = cf_file_id_chunks(manifest_of(250, 3));
  ASSERT_EQ(chunks.size(), 3U);
  EXPECT_EQ(chunks[0].size(), 100U);
  EXPECT_EQ(chunks[1].size(), 100U);
  EXPECT_EQ(chunks[2].size(), 50U);
  EXPECT_EQ(chunks[2].back(), 5249);
}

TEST(CurseForgeResolutionTest, MissingMetadataRefusesAndPlainNamesAreRequired) {
  const auto manifest = manifest_of(5, 2);
  std::map<std::int64_t, CurseForgeFile> found;
  // Only 5000 to 5002 are found, so 2 of the 5 required files are missing; the 2 optional ones do
  // not enter the count.
  for (int i = 0; i < 3; ++i) found[5000 + i] = cf_file(5000 + i, "m" + std::to_string(i) + ".jar");
  try {
    resolve_cf_files(manifest, found);
    FAIL();
  } catch (const ModpackError& e) {
    EXPECT_STREQ(e.what(),
                 "CurseForge returned metadata for only 3 of 5 required files; installing now "
                 "would silently drop 2 mods");
  }

  const auto two = manifest_of(2, 0);
  found = {{5000, cf_file(5000, "jei-1.20.1.jar")}, {5001, cf_file(5001, "b.jar")}};
  found[5001].display_name = "Shown B";
  const auto files = resolve_cf_files(two, found);
  ASSERT_EQ(files.size(), 2U);
  EXPECT_EQ(files[0].path, "mods/jei-1.20.1.jar");
  EXPECT_EQ(files[0].name, "jei-1.20.1");
  // cf_file sets no project id, so "1000" has to come from the manifest entry.
  EXPECT_EQ(files[0].project_id, "1000");
  EXPECT_EQ(files[0].version_id, "5000");
  EXPECT_EQ(files[1].name, "Shown B");

  // A file name from the metadata must be a single component: even "sub/a.jar", which would stay
  // below mods, is refused. The message quotes the name as received, without the "mods/" prefix.
  for (const char* hostile : {"../options.txt", "..", "sub/a.jar", "a\\b.jar", "C:a.jar"}) {
    found[5001].file_name = hostile;
    try {
      resolve_cf_files(two, found);
      // Unlike FAIL, this does not return from the test, so the remaining names are still tried.
      ADD_FAILURE() << hostile;
    } catch (const ModpackError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid path in modpack: ") + hostile);
    }
  }
}

}  // namespace
}  // namespace fernwick::content::modpacks
