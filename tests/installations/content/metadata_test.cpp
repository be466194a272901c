/*
 * Pins what the metadata readers take from mod and pack archives, and what they do with broken,
 * partial or oversized entries. Archives are made in memory by archive_of, which cuts an entry at
 * the cap the reader asks for, so caps can be tested without archive files. Expected results are
 * mostly compared as whole structs, so a field left out of an expected value must come back with
 * its default. The earlier tests use short texts and the project's own data files; the
 * RealWorldMetadata tests run the same readers over shared fixtures.
 */
#include <gtest/gtest.h>

#include "entry_reader_fake.h"
#include "installations/content/mod_metadata.h"
#include "installations/content/mods_toml.h"
#include "installations/content/pack_metadata.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::installations::content {
namespace {

using testing::archive_of;

std::string data(const std::string& name) {
  return test::read_file(std::filesystem::path(FERNWICK_TEST_DATA) / "data" / name);
}

// Texts come through unaltered: the spaces around 1.2.0 and the leading slash of /icon.png stay,
// and icon_data_uri is what copes with such slashes later. Several authors are joined with a comma
// and a space. For mcmod.info the authors are an empty text, which the comparison tells apart from
// an absent value.
TEST(ModMetadata, EachLoaderFileReadsByItsOwnRules) {
  EXPECT_EQ(read_mod_metadata(archive_of({{"fabric.mod.json", data("fabric.mod.json")}})),
            (ModMetadata{.name = "Tiny Mod",
                         .version = " 1.2.0 ",
                         .description = "Small & useful",
                         .authors = "Ann, Bob"}));
  EXPECT_EQ(
      read_mod_metadata(archive_of({{"quilt.mod.json", data("quilt.mod.json")}})),
      (ModMetadata{
          .name = "quiltish", .version = "0.3.0", .authors = "Amy, Zed", .icon = "/icon.png"}));
  EXPECT_EQ(read_mod_metadata(archive_of({{"META-INF/mods.toml", data("mods.toml")},
                                          {"META-INF/MANIFEST.MF", data("MANIFEST.MF")}})),
            (ModMetadata{.name = "Toml Mod",
                         .version = "3.4.5",
                         .description = "Multi-line\ntext",
                         .icon = "logo.png"}));
  EXPECT_EQ(read_mod_metadata(archive_of({{"mcmod.info", data("mcmod.info")}})),
            (ModMetadata{.name = "Old Mod", .authors = "", .icon = "logo.png"}));
}

TEST(ModMetadata, TheFirstUsableSourceWinsWithoutMerging) {
  const std::string fabric = R"({"name":"F","version":"1"})";
  const std::string toml = "[[mods]]\ndisplayName=\"T\"\nversion=\"2\"\n";
  EXPECT_EQ(
      read_mod_metadata(archive_of({{"fabric.mod.json", fabric}, {"META-INF/mods.toml", toml}}))
          .name,
      "F");
  // A source that does not parse is passed over as if it were missing, so the next one supplies
  // the result.
  EXPECT_EQ(
      read_mod_metadata(archive_of({{"fabric.mod.json", "{broken"}, {"META-INF/mods.toml", toml}}))
          .name,
      "T");
  // Valid JSON is not enough for a source to win: this quilt file holds nothing but a top-level
  // id, so the reader moves on to the toml and its version 2.
  EXPECT_EQ(read_mod_metadata(archive_of({{"quilt.mod.json", R"({"id":"x"})"},
                                          {"META-INF/neoforge.mods.toml", toml}}))
                .version,
            "2");
  // Not UTF-8, or cut inside a character by the 1 MiB cap: missing.
  EXPECT_EQ(read_mod_metadata(archive_of({{"fabric.mod.json", "{\"name\":\"\xff\"}"},
                                          {"META-INF/mods.toml", toml}}))
                .name,
            "T");
  EXPECT_EQ(read_mod_metadata(archive_of({{"mcmod.info", "[]"}})), ModMetadata{});
  // The class entry only sets the flag; the name still comes from fabric.mod.json. Its text is
  // empty, so it is the entry's presence that counts, not its content.
  const auto optifine = read_mod_metadata(
      archive_of({{"optifine/OptiFineClassTransformer.class", ""}, {"fabric.mod.json", fabric}}));
  EXPECT_TRUE(optifine.is_optifine);
  EXPECT_EQ(optifine.name, "F");
  // The second argument makes the entry exist but fail to open, and such an entry does not set the
  // flag.
  EXPECT_FALSE(read_mod_metadata(
                   archive_of({{"optifine/Installer.class", ""}}, {"optifine/Installer.class"}))
                   .is_optifine);
}

TEST(ModsToml, TakesTheFirstModAndFallsBackToTheManifestVersion) {
  struct Case {
    std::string toml;
    std::string manifest;
    std::optional<ModsTomlInfo> expected;
  };
  // Two outcomes must stay apart. Without a non-empty mods array the file is no source at all and
  // gives nullopt, even when the manifest has a version. With one, the result is a struct whose
  // fields may all be unset: a blank displayName and an authors array are dropped, and a version
  // that is missing or still reads ${v} is taken from the manifest. There the key matches in any
  // case and the value is trimmed, but an unexpanded ${project.version} is refused too. In
  // mods=[1] the element is no table, yet the manifest still gives 9.
  const Case cases[] = {
      {"[[mods]]\nversion=\"${file.jarVersion}\"\n", "Implementation-Version: 1.2.3\n",
       ModsTomlInfo{.version = "1.2.3"}},
      {"[[mods]]\nversion=\"${v}\"\n", "implementation-version:   1.2.3  \n",
       ModsTomlInfo{.version = "1.2.3"}},
      {"[[mods]]\nversion=\"${v}\"\n", "Implementation-Version: ${project.version}\n",
       ModsTomlInfo{}},
      {"[[mods]]\ndisplayName=\"   \"\nauthors=[\"a\"]\n", "", ModsTomlInfo{}},
      {"mods=\"x\"\n", "Implementation-Version: 1\n", std::nullopt},
      {"[mods]\ndisplayName=\"x\"\n", "", std::nullopt},
      {"mods=[]\n", "", std::nullopt},
      {"not toml = = =", "", std::nullopt},
      {"mods=[1]\n", "Implementation-Version: 9\n", ModsTomlInfo{.version = "9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_mods_toml(archive_of({{"META-INF/mods.toml", c.toml},
                                         {"META-INF/MANIFEST.MF", c.manifest}}),
                             "META-INF/mods.toml"),
              c.expected)
        << c.toml;
  }
  EXPECT_EQ(read_mods_toml(archive_of({}), "META-INF/mods.toml"), std::nullopt);
}

TEST(PackMetadata, ReadsTheDescriptionTextAndTheIcon) {
  EXPECT_EQ(read_pack_meta(archive_of({{"pack.mcmeta", data("pack.mcmeta")}, {"pack.png", "x"}})),
            (PackMetadata{.description = "§6Gold §rpack", .icon_path = "pack.png"}));
  // An icon alone does not make a pack: without pack.mcmeta there is no metadata.
  EXPECT_EQ(read_pack_meta(archive_of({{"pack.png", "x"}})), std::nullopt);
  // A description that is an object is left unset, but the pack still counts as readable and keeps
  // its icon.
  EXPECT_EQ(read_pack_meta(archive_of(
                {{"pack.mcmeta", R"({"pack":{"description":{"text":"a"}}})"}, {"pack.png", "x"}})),
            (PackMetadata{.icon_path = "pack.png"}));
  // pack.mcmeta is read whole, but only up to the text cap: a longer one is no metadata.
  const std::string long_text(kTextEntryCap, 'd');
  // The JSON around the text adds 27 characters, 24 in front and 3 behind, so the entry is 27
  // longer than the cap. The cut removes the closing quote and braces, and what is left no longer
  // parses.
  EXPECT_EQ(read_pack_meta(
                archive_of({{"pack.mcmeta", R"({"pack":{"description":")" + long_text + "\"}}"}})),
            std::nullopt);
}

// Each metadata file as an editor on Windows saves it, with a UTF-8 byte-order mark in front,
// reads as it does without one: the game and its loaders skip the mark.
TEST(ModMetadata, AByteOrderMarkInFrontOfAnyMetadataFileIsSkipped) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  struct Case {
    std::string entry;
    std::string file;
  };
  const Case mods[] = {
      {"fabric.mod.json", data("fabric.mod.json")},
      {"quilt.mod.json", data("quilt.mod.json")},
      {"META-INF/mods.toml", data("mods.toml")},
      {"META-INF/neoforge.mods.toml", data("mods.toml")},
      {"mcmod.info", data("mcmod.info")},
  };
  for (const auto& c : mods) {
    const ModMetadata plain = read_mod_metadata(archive_of({{c.entry, c.file}}));
    // Guards the comparison below: if the plain file gave nothing, two equally empty results would
    // pass as equal.
    ASSERT_FALSE(plain.name.empty()) << c.entry;
    EXPECT_EQ(read_mod_metadata(archive_of({{c.entry, std::string(kMark) + c.file}})), plain)
        << c.entry;
  }
  const auto pack = read_pack_meta(
      archive_of({{"pack.mcmeta", std::string(kMark) + data("pack.mcmeta")}, {"pack.png", "x"}}));
  EXPECT_EQ(pack, (PackMetadata{.description = "§6Gold §rpack", .icon_path = "pack.png"}));
}

TEST(IconDataUri, EncodesTheEntryWithTheTypeOfItsEnding) {
  // The sizes cover each base64 padding: 3 bytes (PNG) need none, 2 bytes (ab) end in one equals
  // sign, and 4 bytes (abcd) leave one byte over and end in two.
  const auto icons = archive_of({{"assets/m/icon.png", "PNG"},
                                 {"a.JPG", "ab"},
                                 {"b.jpeg", "abcd"},
                                 {"c.svg", "<svg/>"},
                                 {"d.gif", ""},
                                 {"e.webp", "w"}});
  // Leading slashes are dropped before the lookup, so this path finds assets/m/icon.png. The
  // ending picks the type, and those without a type of their own here, .JPG in capitals and .webp,
  // are labelled image/png.
  EXPECT_EQ(icon_data_uri(icons, "//assets/m/icon.png"), "data:image/png;base64,UE5H");
  EXPECT_EQ(icon_data_uri(icons, "a.JPG"), "data:image/png;base64,YWI=");
  EXPECT_EQ(icon_data_uri(icons, "b.jpeg"), "data:image/jpeg;base64,YWJjZA==");
  EXPECT_EQ(icon_data_uri(icons, "c.svg"), "data:image/svg+xml;base64,PHN2Zy8+");
  // An empty entry still gives a URI with no data after the comma; nullopt is kept for an entry
  // that cannot be read.
  EXPECT_EQ(icon_data_uri(icons, "d.gif"), "data:image/gif;base64,");
  EXPECT_EQ(icon_data_uri(icons, "e.webp"), "data:image/png;base64,dw==");
  EXPECT_EQ(icon_data_uri(icons, "missing.png"), std::nullopt);
  // An icon over the cap is cut, not refused. The expected size counts 4 characters for each full
  // group of 3 bytes plus one padded group, which holds only while the cap is not a multiple of 3:
  // for 4 bytes, 4 / 3 * 4 + 4 is 8. Without the cut, the 3 extra bytes would add 4 more
  // characters and the check would fail.
  const std::string huge(kIconEntryCap + 3, 'x');
  const auto big = icon_data_uri(archive_of({{"big.png", huge}}), "big.png");
  EXPECT_EQ(big->size(), std::string("data:image/png;base64,").size() + kIconEntryCap / 3 * 4 + 4);
}

TEST(RealWorldMetadata, EveryModFileReads) {
  // The fixture is the file to load and the entry is the name it gets inside the archive, so
  // several fixtures can take the place of the same entry.
  struct Case {
    std::string fixture;
    std::string entry;
    ModMetadata expected;
  };
  // Unexpanded versions stay as written here, such as ${version} from the quilt and mcmod files.
  // In the neoforge file the version only contains such parts and ends in -forge, so it is kept
  // too, unlike a toml version that is nothing but ${v}. The joined quilt authors are in byte
  // order, which puts a lowercase initial after the capitals.
  const Case cases[] = {
      {"fabric.mod.json",
       "fabric.mod.json",
       {.name = "AppleSkin",
        .version = "1.0.8",
        .description = "Adds various food-related HUD improvements",
        .authors = "squeek502",
        .icon = "assets/appleskin/appleskin.png"}},
      {"quilt.mod.json",
       "quilt.mod.json",
       {.name = "AxolotlClient",
        .version = "${version}",
        .description = "Special features of AxolotlClient",
        .authors = "DragonEggBedrockBreaking, TheKodeToad, YakisikliBaran, moehreag",
        .icon = "assets/axolotlclient/icon.png"}},
      {"neoforge.mods.toml",
       "META-INF/neoforge.mods.toml",
       {.name = "Overweight Farming",
        .version = "${minecraft_version}-${mod_version}-forge",
        .authors = "Team Galena",
        .icon = "overweight_farming_logo.png"}},
      {"neoforge.mods.dependency-types.toml",
       "META-INF/neoforge.mods.toml",
       {.name = "Example Mod", .version = "0.1.0"}},
      {"mcmod.array.info",
       "mcmod.info",
       {.name = "Sound Filters",
        .version = "0.8_for_1,8",
        .description =
            "Adds reveb to caves, as well as muted sounds underwater/in lava, and behind walls.",
        .authors = "Tmtravlr",
        .icon = ""}},
      {"mcmod.modList.info",
       "mcmod.info",
       {.name = "Railcraft",
        .version = "${version}",
        .description = "Redefine your rails",
        .authors = "CovertJaguar",
        .icon = "assets/railcraft/logo.png"}},
      // Raw line breaks inside a string are not JSON: the source fails, nothing is known.
      {"mcmod.lenient-newlines.info", "mcmod.info", {}},
      // LiteLoader's file is no source of this reader.
      {"litemod.json", "litemod.json", {}},
  };
  for (const auto& c : cases) {
    FW_REQUIRE_SHARED_FIXTURE(path, "modmeta/" + c.fixture);
    auto got = read_mod_metadata(archive_of({{c.entry, test::read_file(path)}}));
    // The expected values of the toml cases leave the description unset, so it must be cleared
    // here before whole structs are compared.
    if (c.fixture.ends_with(".toml")) got.description.reset();  // long multi-line texts
    EXPECT_EQ(got, c.expected) << c.fixture;
  }
  // The expected version is the one written in the manifest below, which shows the fallback at
  // work on complete files.
  for (const std::string fixture : {"mods.toml", "mods.client-only.toml"}) {
    FW_REQUIRE_SHARED_FIXTURE(path, "modmeta/" + fixture);
    const auto meta = read_mod_metadata(
        archive_of({{"META-INF/mods.toml", test::read_file(path)},
                    {"META-INF/MANIFEST.MF", "Implementation-Version: 4.16.1.301\n"}}));
    EXPECT_EQ(meta.name, "Just Enough Items") << fixture;
    EXPECT_EQ(meta.version, "4.16.1.301") << fixture;
    EXPECT_EQ(meta.authors, std::nullopt) << fixture;
    EXPECT_EQ(meta.description,
              "JEI is an item and recipe viewing mod for Minecraft, built from the "
              "ground up for stability and performance.")
        << fixture;
  }
  FW_REQUIRE_SHARED_FIXTURE(gson, "modmeta/fabric.mod.gson-escaped.json");
  const auto menu = read_mod_metadata(archive_of({{"fabric.mod.json", test::read_file(gson)}}));
  EXPECT_EQ(menu.name, "Mod Menu");
  EXPECT_EQ(menu.version, "1.14.13+build.19");
  EXPECT_EQ(menu.icon, "assets/modmenu/icon.png");
}

TEST(RealWorldMetadata, EveryPackFileReads) {
  struct Case {
    // An unset description with readable left true means that the pack was read but has no plain
    // text to show. Only readable = false expects nullopt for the whole result.
    std::string fixture;
    std::optional<std::string> description;  // nothing: no metadata at all
    bool readable = true;
  };
  const Case cases[] = {
      {"pack.escaped-section-codes.mcmeta",
       "\u00a79\u25c6 \u00a7fVersion \u00a7b2.2\u00a7r\u00a7r\n\u00a79\u25c6 \u00a7fMade "
       "by\u00a7r xR\u00a7k4\u00a7rYM\u00a7k0\u00a7rND"},
      {"pack.min_max_format.mcmeta", "The Default Arcaena Pack. Use above Faithful 32x."},
      {"pack.mod-resources.mcmeta", "JEI Resources"},
      {"pack.no_pack_format.mcmeta",
       "why we need this bruh. for minecraft 26.2 if nothing kaboom (hope so)"},
      {"pack.private-use-glyphs.mcmeta",
       "\u00a7b\uefe1 \u00a72\uefe2 \u00a73\uefe3 \u00a71\uefe4 \u00a7a\uefe5 \u00a7d\uefe6 "
       "\u00a7e\ueef2 \u00a74\ueef3 \u00a7b\ueef4"},
      {"pack.resourcepack-escaped.mcmeta", "Vattic's Faithful 32x32 pack"},
      {"pack.section-codes.mcmeta", "§6Borderless Glass\n§7By §3Nico4play §7| §91.21.2     §7v1.0"},
      {"pack.supported_formats_array.mcmeta",
       "§7v2.4.5 §8• §7made by §cRexxStone\n§7with RPO settings by §bKikuGie"},
      {"pack.vanilla-data.mcmeta", "The default data for Minecraft"},
      // A description made of text components is not a plain text: none.
      {"pack.text-components.mcmeta", std::nullopt},
      {"pack.malformed.mcmeta", std::nullopt, false},
  };
  for (const auto& c : cases) {
    FW_REQUIRE_SHARED_FIXTURE(path, "modmeta/" + c.fixture);
    const auto meta = read_pack_meta(archive_of({{"pack.mcmeta", test::read_file(path)}}));
    // Stops the test on a mismatch; the malformed pack passes here with no value, and the check
    // below keeps it from being dereferenced.
    ASSERT_EQ(meta.has_value(), c.readable) << c.fixture;
    if (meta) {
      EXPECT_EQ(meta->description, c.description) << c.fixture;
      // None of these packs yields a version of its own, so the field holds its question mark.
      EXPECT_EQ(meta->version, "?");
    }
  }
}

}  // namespace
}  // namespace fernwick::installations::content
