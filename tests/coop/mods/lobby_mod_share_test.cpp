/*
 * Checks both halves of comparing lobby content. Building a share turns the content folders and
 * their cache files into entries others can fetch, plus names that exist only locally. Finding
 * missing entries then compares a lobby's list with a player's own. The folders are seeded by
 * hand-written caches, so the expected values follow directly from the records.
 */
#include "coop/mods/lobby_mod_share.h"

#include <gtest/gtest.h>

#include "seeded_content.h"
#include "serde/json.h"

namespace fernwick::coop::mods {
namespace {

using fernwick::test::TempFolder;
using seeded::seed_content;

// Flattens the compared fields into one string per entry, so a failed expectation prints readable
// text. The quotes keep an empty name visible.
std::vector<std::string> described(const std::vector<api::ModRef>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) {
    out.push_back(std::string(serde::enum_text(e.kind)) + ":" + e.source + "/" + e.project_id +
                  "@" + e.version_id + " " + e.file_name + " \"" + e.name + "\"");
  }
  return out;
}

// Folders are seeded with shaders first and mods last, so the expected order comes from the share
// itself and not from the order of writing.
TEST(LobbyModShareTest, SharesEnabledContentWithAKnownOriginModsFirst) {
  TempFolder game;
  seed_content(game / "shaderpacks", ".shader_cache.json",
               {{"sh.zip", "modrinth", "S", "s1", "Shiny"}});
  seed_content(game / "resourcepacks", ".resourcepack_cache.json",
               {{"rp.zip", "curseforge", "R", "r1", ""}, {"plain.zip", "", "", "", ""}});
  // Covers the mods that are not shared: a disabled one appears in neither list, while one without
  // an origin or with an empty version id counts as local only.
  seed_content(game / "mods", ".mod_cache.json",
               {{"sodium.jar", "modrinth", "AANobbMI", "v9", "Sodium"},
                {"off.jar.disabled", "modrinth", "OFF", "o1", "Off"},
                {"hand.jar.jar", "", "", "", ""},
                {"empty.jar", "modrinth", "E", "", "Empty version"}});
  const auto share = build_lobby_mod_share(game.path());
  // The resource pack was recorded without a name, so "rp.zip" is shown as "rp".
  EXPECT_EQ(described(share.mods),
            (std::vector<std::string>{"mod:modrinth/AANobbMI@v9 sodium.jar \"Sodium\"",
                                      "resourcepack:curseforge/R@r1 rp.zip \"rp\"",
                                      "shader:modrinth/S@s1 sh.zip \"Shiny\""}));
  auto local = share.local_only;
  std::ranges::sort(local);
  // "hand.jar.jar" loses both suffixes. The resource pack "plain.zip" has no origin either, yet it
  // is not listed here.
  EXPECT_EQ(local, (std::vector<std::string>{"Empty version", "hand"}));
}

TEST(LobbyModShareTest, AGameDirectoryWithoutContentSharesNothing) {
  TempFolder game;
  // A file in place of the folder cannot be listed; this must give an empty share, just like a
  // missing game directory.
  fernwick::test::write_file(game / "mods", "a file where the folder should be");
  EXPECT_EQ(serde::to_json(build_lobby_mod_share(game.path())), R"({"mods":[],"local_only":[]})");
  EXPECT_EQ(serde::to_json(build_lobby_mod_share(game / "gone")), R"({"mods":[],"local_only":[]})");
}

// Source and version are compared without regard to letter case, and blanks around the version are
// ignored, so "v1 " equals " V1". The project id must match exactly, while kind, file name and
// display name play no part.
TEST(LobbyModShareTest, AnEntryIsPresentWhenSourceProjectAndVersionMatch) {
  const api::ModRef lobby_entry{"Modrinth", "Proj", "v1 ",
                                "a.jar",    "A",    api::ContentKind::kResourcePack};
  struct Case {
    const char* what;
    api::ModRef local;
    bool present;
  };
  const std::vector<Case> cases{
      {"source letter case and blanks around the version",
       {"modrinth", "Proj", " V1", "x", "", api::ContentKind::kMod},
       true},
      {"another kind and names",
       {"MODRINTH", "Proj", "v1", "other.zip", "Other", api::ContentKind::kShader},
       true},
      {"project letter case matters",
       {"modrinth", "proj", "v1", "a.jar", "A", api::ContentKind::kResourcePack},
       false},
      {"another version",
       {"modrinth", "Proj", "v2", "a.jar", "A", api::ContentKind::kResourcePack},
       false},
      {"another source",
       {"curseforge", "Proj", "v1", "a.jar", "A", api::ContentKind::kResourcePack},
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(missing_lobby_entries({lobby_entry}, {c.local}).empty(), c.present) << c.what;
  }
  // Missing entries keep the lobby's order and are not deduplicated: of other, lobby_entry, other,
  // only the middle one is held locally, so other comes back twice.
  const api::ModRef other{"curseforge", "7", "8", "b.jar", "B", api::ContentKind::kMod};
  EXPECT_EQ(described(missing_lobby_entries({other, lobby_entry, other}, {lobby_entry})),
            described({other, other}));
}

}  // namespace
}  // namespace fernwick::coop::mods
