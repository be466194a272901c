/*
 * Checks how file names on disk, cached records and origins supplied by a caller combine into the
 * content cache, the lobby lists and the clearing of a folder. The tests build temporary folders
 * of tiny files, seed the cache with save_cache where they need one, run the operation and compare
 * what it left or returned. Where record_origins needs archives, an opener built from maps serves
 * their entries, so the files on disk need no archive content.
 */
#include "installations/content/content_origin.h"

#include <gtest/gtest.h>

#include "entry_reader_fake.h"
#include "support/files.h"

namespace fernwick::installations::content {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::write_file;
using testing::archive_of;

// Finds an archive by its file name alone, whatever folder the path is in. A name outside the map
// gives nullopt, which is how a file that cannot be opened looks to record_origins.
ArchiveOpener jars_with(std::map<std::string, std::map<std::string, std::string>> by_name) {
  return [by_name = std::move(by_name)](const fs::path& path) -> std::optional<EntryReader> {
    const auto it = by_name.find(path.filename().string());
    if (it == by_name.end()) return std::nullopt;
    return archive_of(it->second);
  };
}

TEST(ContentOrigins, ExistingRecordsGetTheOriginAndNewOnesAreReadFromTheFile) {
  TempFolder mods;
  write_file(mods / "known.jar", "k");
  write_file(mods / "new.jar", "n");
  save_cache(mods.path(), kMods,
             {{"known.jar",
               CachedContent{
                   .name = "Known", .version = "1", .description = "d", .icon_url = "old-icon"}}});
  // The opener does not know known.jar, so its name and description can only survive from the
  // saved record. The JSON of new.jar names no authors, which leaves that field to the given
  // author.
  record_origins(
      mods.path(), kMods,
      {{.file_name = "known.jar", .origin = {.project_id = "P1", .source = "modrinth"}},
       {.file_name = "new.jar",
        .origin = {.project_id = "P2", .source = "curseforge", .version_id = "V2"},
        .author = "Ann"}},
      jars_with({{"new.jar", {{"fabric.mod.json", R"({"name":"New","version":"3"})"}}}}));
  const auto cache = load_cache(mods.path(), kMods);
  const auto& known = cache.at("known.jar");
  EXPECT_EQ(known.name, "Known");
  EXPECT_EQ(known.description, "d");
  EXPECT_EQ(known.project_id, "P1");
  EXPECT_EQ(known.icon_url, std::nullopt);  // an absent value clears the earlier one
  const auto& fresh = cache.at("new.jar");
  EXPECT_EQ(fresh.name, "New");
  EXPECT_EQ(fresh.version, "3");
  EXPECT_EQ(fresh.authors, "Ann");
  EXPECT_EQ(fresh.filesize, 1u);
  EXPECT_EQ(fresh.is_optifine, false);

  TempFolder shaders;
  write_file(shaders / "s.zip.disabled", "s");
  // With nothing to open, the name comes from the file name without both endings: s.zip.disabled
  // gives s. The given empty version stays an empty text, not an absent one.
  record_origins(shaders.path(), kShaderPacks,
                 {{.file_name = "s.zip.disabled",
                   .origin = {.project_id = "P", .source = "m"},
                   .version = ""}},
                 jars_with({}));
  const auto shader = load_cache(shaders.path(), kShaderPacks).at("s.zip.disabled");
  EXPECT_EQ(shader.name, "s");
  EXPECT_EQ(shader.version, "");
  EXPECT_EQ(shader.is_optifine, std::nullopt);
}

TEST(LobbyContent, OnlyEnabledFilesWithAFullOriginAreShareable) {
  TempFolder mods;
  for (const std::string name : {"a.jar", "b.jar", "c.jar.disabled", "d.jar", "e.jar", "f.jar"}) {
    write_file(mods / name, name);
  }
  const auto origin = [](std::optional<std::string> version_id) {
    return CachedContent{
        .name = "", .project_id = "P", .source = "modrinth", .version_id = std::move(version_id)};
  };
  auto named = origin("V");
  named.name = "Alpha";
  // b.jar gets no record and so is local only, as are d.jar with an empty version id and e.jar
  // with none. c.jar.disabled has a full origin but lands in neither list. The empty name of f.jar
  // falls back to its file name, f.
  save_cache(mods.path(), kMods,
             {{"a.jar", named},
              {"c.jar.disabled", origin("V")},
              {"d.jar", origin("")},
              {"e.jar", origin(std::nullopt)},
              {"f.jar", origin("V")}});
  const auto lists = list_content_for_lobby(mods.path(), kMods);
  std::vector<std::string> shareable;
  for (const auto& s : lists.shareable) shareable.push_back(s.file_name + "=" + s.name);
  std::sort(shareable.begin(), shareable.end());
  EXPECT_EQ(shareable, (std::vector<std::string>{"a.jar=Alpha", "f.jar=f"}));
  auto local = lists.local_only;
  std::sort(local.begin(), local.end());
  EXPECT_EQ(local, (std::vector<std::string>{"b", "d", "e"}));
  EXPECT_TRUE(list_content_for_lobby(mods / "none", kMods).local_only.empty());
}

TEST(ModsFolder, ClearingKeepsOptiFineAndOtherFiles) {
  TempFolder mods;
  for (const std::string name :
       {"OptiFine_HD_U_I6.jar", "notes.txt", "a.jar", "b.jar.disabled", ".mod_cache.json"}) {
    write_file(mods / name, name);
  }
  // The cache file goes together with the enabled and the disabled jar.
  clear_mods_folder(mods.path());
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(mods.path())) left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"OptiFine_HD_U_I6.jar", "notes.txt"}));
  EXPECT_NO_THROW(clear_mods_folder(mods / "never"));
}

TEST(ModsFolder, ShaderSupportComesFromOptiFineOrAShaderMod) {
  const std::pair<std::string, bool> cases[] = {
      {"oculus-mc1.20.1-1.6.9.jar", true}, {"iris-neoforge-1.8.0.jar.disabled", true},
      {"optifine-anything.txt", true},     {"Iris.JAR", false},
      {"irisflw-1.0.jar", false},          {"sodium.jar", false},
  };
  // A new folder for each case lets a single file name decide the result.
  for (const auto& [name, supports] : cases) {
    TempFolder mods;
    write_file(mods / name, "x");
    EXPECT_EQ(mods_folder_supports_shaders(mods.path()), supports) << name;
  }
}

}  // namespace
}  // namespace fernwick::installations::content
