/*
 * Checks the rules that decide where downloaded content may land and how many downloads run at
 * once. File names must be a single plain component before they are joined to a folder, and
 * folders and content types are matched by exact spelling. The last test adds an installation and
 * the configured settings.
 */
#include "content/providers/content_folders.h"

#include <gtest/gtest.h>

#include "content/providers/provider_error.h"
#include "support/fakes/content_world.h"

namespace fernwick::content::providers {
namespace {

namespace fs = std::filesystem;

TEST(ContentFolders, PlainFileNamesOnly) {
  // Dots are harmless as part of a longer name, as are spaces and non-ASCII UTF-8.
  for (const std::string_view name :
       {"sodium-0.5.jar", "a b.zip", "..jar", "x..y.jar", "\xD0\xBC.jar"})
    EXPECT_TRUE(is_plain_file_name(name)) << name;
  // These are std::string because the name with a NUL needs its length of 7; a literal would be
  // cut to "a" and pass as plain.
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b.jar"),
        std::string("..\\options.txt"), std::string("C:x.jar"), std::string("a\0b.jar", 7),
        std::string("../options.txt"), std::string("/etc/passwd")})
    EXPECT_FALSE(is_plain_file_name(name)) << name;
  EXPECT_EQ(file_in_content_dir("/g/mods", "a.jar"), fs::path("/g/mods/a.jar"));
  try {
    file_in_content_dir("/g/mods", std::string("a\0b", 3));
    FAIL();
  } catch (const ProviderError& e) {
    // The NUL is written out as an escape; left raw, it would end the what() text in the middle of
    // the name.
    EXPECT_EQ(std::string(e.what()), R"(Invalid file name "a\u0000b")");
  }
}

TEST(ContentFolders, DomainsAndKindsByExactNames) {
  EXPECT_EQ(content_domain_of_folder("/g/mods"), store::Domain::kMods);
  EXPECT_EQ(content_domain_of_folder("/g/resourcepacks"), store::Domain::kResourcepacks);
  EXPECT_EQ(content_domain_of_folder("/g/shaderpacks"), store::Domain::kShaderpacks);
  EXPECT_EQ(content_domain_of_folder("/g/Mods"), std::nullopt);
  // A bare "mods" with no parent folder is not recognised.
  EXPECT_EQ(content_domain_of_folder("mods"), std::nullopt);
  EXPECT_EQ(content_domain_of_folder("/g/config"), std::nullopt);
  struct Case {
    std::optional<std::string> type;
    std::string_view folder;
  };
  // The type for shader packs is "shaders", not the folder's name. An unknown spelling falls back
  // to mods without an error, as does a missing type.
  for (const auto& [type, folder] :
       {Case{"resourcepacks", "resourcepacks"}, Case{"shaders", "shaderpacks"},
        Case{"shaderpacks", "mods"}, Case{"Shaders", "mods"}, Case{"resourcepack", "mods"},
        Case{std::nullopt, "mods"}})
    EXPECT_EQ(content_kind_for_type(type).folder, folder) << type.value_or("none");
}

// GoogleTest does not allow TEST and TEST_F in one suite, hence the separate name.
class ContentFoldersSettings : public test::ContentWorldTest {};

TEST_F(ContentFoldersSettings, FoldersOfInstallationsAndTheDownloadConcurrency) {
  EXPECT_EQ(content_dir_for_kind("inst", "shaders"), game_dir() / "shaderpacks");
  EXPECT_EQ(content_dir_for_kind("inst", std::nullopt), game_dir() / "mods");
  EXPECT_THROW(content_dir_for_kind("other", std::nullopt), ProviderError);
  // The setting is clamped to 1 to 16: 0 would allow no download at all and becomes 1, while 17
  // and the type's maximum, 65535, become 16.
  for (const auto& [configured, expected] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
           {0, 1}, {1, 1}, {16, 16}, {17, 16}, {65535, 16}}) {
    configure([&](auto& c) { c.parallel_downloads = configured; });
    // Each change shows at once, so the value must not be cached between calls.
    EXPECT_EQ(content_download_concurrency(), expected) << configured;
  }
}

}  // namespace
}  // namespace fernwick::content::providers
