/*
 * Tests how a content folder is listed, cached and changed, on real temporary folders with fake
 * archives. A scan collects the files whose names fit the kind, takes unchanged ones from the
 * folder's cache file, opens the rest through the given opener and saves the cache again. The fake
 * opener counts its calls, which is how the tests tell a cached answer from a fresh read.
 * Toggling, deleting and adding work on single file names, and refuse with a ContentError.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "store/content_stores.h"
#include "entry_reader_fake.h"
#include "installations/content/content_entries.h"
#include "installations/content/content_folder_ops.h"
#include "serde/json.h"
#include "support/files.h"

namespace fernwick::installations::content {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;
using testing::archive_of;

/// Archives by file name; any other file is not a readable archive.
struct FakeArchives {
  std::map<std::string, std::map<std::string, std::string>> by_name;
  // Held by pointer so that the const opener() can hand out a function that still raises the
  // count.
  std::shared_ptr<int> opened = std::make_shared<int>(0);

  // The function keeps a pointer to this object, which must outlive each scan that uses it. The
  // count rises before the lookup, so failed openings are counted too.
  ArchiveOpener opener() const {
    return [this](const fs::path& path) -> std::optional<EntryReader> {
      ++*opened;
      const auto it = by_name.find(path.filename().string());
      if (it == by_name.end()) return std::nullopt;
      return archive_of(it->second);
    };
  }
};

// Sorted because a folder's entries come in no fixed order.
std::vector<std::string> names_of(const std::vector<ContentFile>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.file_name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ContentFiles, OnlyFilesWithTheKindsSuffixesAreListed) {
  TempFolder mods;
  // Suffixes must match in case, so c.JAR is out, but .disabled may be repeated. Names that begin
  // with OptiFine in any case are left out, while my-optifine-addon.jar stays because the word is
  // not at its start. old.jar has a fitting name and is left out for its time before 1970, set
  // below.
  for (const std::string name :
       {"a.jar", "b.jar.disabled", "c.JAR", "d.zip", "OptiFine_HD_U.jar", "optifine.jar.disabled",
        "OPTIFINE-installer.jar", "my-optifine-addon.jar", "x.jar.disabled.disabled",
        ".mod_cache.json", "old.jar"}) {
    write_file(mods / name, "x");
  }
  // A folder is not a mod even when its name ends in .jar.
  fs::create_directories(mods / "e.jar");
  // Half a year before 1970.
  fs::last_write_time(mods / "old.jar",
                      fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point{} -
                                                          std::chrono::hours(24 * 180)));
  const auto files = collect_content_files(mods.path(), kMods);
  EXPECT_EQ(names_of(files),
            (std::vector<std::string>{"a.jar", "b.jar.disabled", "my-optifine-addon.jar",
                                      "x.jar.disabled.disabled"}));
  for (const auto& f : files) EXPECT_EQ(f.enabled, f.file_name.ends_with(".jar")) << f.file_name;

  TempFolder packs;
  write_file(packs / "pack.zip", "x");
  write_file(packs / "pack2.zip.disabled", "x");
  // The OptiFine rule belongs to mods alone: a resource pack with that name is listed. The
  // unpacked folder beside it is not, since only files count.
  write_file(packs / "optifine.zip", "x");
  fs::create_directories(packs / "unpacked" / "assets");
  EXPECT_EQ(names_of(collect_content_files(packs.path(), kResourcePacks)),
            (std::vector<std::string>{"optifine.zip", "pack.zip", "pack2.zip.disabled"}));
}

TEST(ContentCache, ADamagedMemberCostsOnlyItselfAndSavesAreComplete) {
  TempFolder folder;
  const std::string good =
      R"({"name":"A","version":"1","filesize":1,"modified_at":2,"is_optifine":false})";
  // b.jar lacks required members and c.jar is no object. Both are dropped without costing the good
  // record.
  write_file(folder / ".mod_cache.json",
             R"({"a.jar":)" + good + R"(,"b.jar":{"name":"B"},"c.jar":7})");
  const auto map = load_cache(folder.path(), kMods);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("a.jar").name, "A");
  // If the text as a whole is no JSON object, the cache is simply empty. Nothing is thrown, so a
  // scan can go on and rebuild it.
  for (const std::string broken : {"[]", R"({"a.jar":{"name":"A")", ""}) {
    write_file(folder / ".mod_cache.json", broken);
    EXPECT_TRUE(load_cache(folder.path(), kMods).empty()) << broken;
  }
  // Members without a value are written as null and not left out. The file name and the set of
  // members depend on the kind: a resource pack's record has no is_optifine.
  save_cache(folder.path(), kResourcePacks,
             {{"p.zip", CachedContent{.name = "p", .version = "?", .filesize = 3}}});
  EXPECT_EQ(
      read_file(folder / ".resourcepack_cache.json"),
      R"({"p.zip":{"name":"p","version":"?","description":null,"authors":null,"icon_path":null,"filesize":3,"modified_at":0,"icon_url":null,"website_url":null,"project_id":null,"source":null,"version_id":null}})");
}

TEST(ContentScan, ModsAreReadOnceSortedByNameAndOptiFineIsKeptOutOfTheAnswer) {
  TempFolder mods;
  FakeArchives archives;
  archives.by_name["a.jar"] = {{"fabric.mod.json", R"({"name":"Zeta","version":"1"})"}};
  archives.by_name["b.jar"] = {{"fabric.mod.json", R"({"name":"alpha","version":"2"})"}};
  archives.by_name["c.jar.disabled"] = {{"fabric.mod.json", R"({"name":"Beta","version":"3"})"}};
  archives.by_name["hd.jar"] = {{"optifine/Installer.class", ""}};
  archives.by_name["p.jar"] = {{"fabric.mod.json", R"({"name":"P","version":" ${version} "})"}};
  for (const auto& [name, entries] : archives.by_name) write_file(mods / name, name);
  write_file(mods / "text.jar", "not a zip");
  // This record's file does not exist, so the scan has to remove it from the cache.
  write_file(mods / ".mod_cache.json",
             R"({"gone.jar":{"name":"G","version":"1","filesize":1,"modified_at":1}})");

  const auto entries = scan_content_folder(mods.path(), kMods, archives.opener());
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name + "/" + e.version);
  // Sorted without regard to case: byte order would put Beta, P and Zeta before alpha. A
  // placeholder version is shown as it stands, spaces included, and an unreadable jar takes its
  // file name and "?".
  EXPECT_EQ(names,
            (std::vector<std::string>{"alpha/2", "Beta/3", "P/ ${version} ", "text/?", "Zeta/1"}));
  EXPECT_FALSE(entries->at(1).enabled);
  const auto cache = load_cache(mods.path(), kMods);
  // Five archives and text.jar make six. The OptiFine jar is kept here although the answer leaves
  // it out; without its record it would be opened again on each scan.
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_FALSE(cache.contains("gone.jar"));
  EXPECT_EQ(cache.at("hd.jar").is_optifine, true);
  EXPECT_EQ(*archives.opened, 6);

  // A second listing opens only the jar whose version is a placeholder.
  scan_content_folder(mods.path(), kMods, archives.opener());
  // Six openings from the first scan and one for p.jar. text.jar is not tried again, so a failed
  // read is remembered too.
  EXPECT_EQ(*archives.opened, 7);
  // A missing folder gives no answer at all, which differs from the empty list of an empty folder.
  EXPECT_FALSE(scan_content_folder(mods.path() / "missing", kMods, archives.opener()));
}

TEST(ContentScan, ModsNameTheLoadersTheyAreMadeForAndOlderCachesLearnThem) {
  TempFolder mods;
  FakeArchives archives;
  // The loader is told by which metadata file is present: both TOML files name javafml, yet one
  // means Forge and the other NeoForge. A jar with files for two loaders names both.
  archives.by_name["both.jar"] = {{"fabric.mod.json", R"({"name":"Both","version":"1"})"},
                                  {"META-INF/mods.toml", "modLoader=\"javafml\""}};
  archives.by_name["neo.jar"] = {{"META-INF/neoforge.mods.toml", "modLoader=\"javafml\""}};
  archives.by_name["old.jar"] = {{"mcmod.info", R"([{"name":"Old","version":"1"}])"}};
  archives.by_name["quilt.jar"] = {{"quilt.mod.json", R"({"quilt_loader":{"id":"q"}})"}};
  for (const auto& [name, entries] : archives.by_name) write_file(mods / name, name);
  write_file(mods / "plain.jar", "not a zip");
  // Turns unset loaders into "absent", so they cannot be mistaken for the empty list of a jar that
  // was read and names none, as plain.jar does.
  const auto loaders_by_file = [&] {
    std::map<std::string, std::vector<std::string>> found;
    const auto entries = scan_content_folder(mods.path(), kMods, archives.opener());
    for (const auto& entry : *entries) {
      found[entry.filename] = entry.loaders.value_or(std::vector<std::string>{"absent"});
    }
    return found;
  };
  const std::map<std::string, std::vector<std::string>> expected{{"both.jar", {"Fabric", "Forge"}},
                                                                 {"neo.jar", {"NeoForge"}},
                                                                 {"old.jar", {"Forge"}},
                                                                 {"plain.jar", {}},
                                                                 {"quilt.jar", {"Quilt"}}};
  EXPECT_EQ(loaders_by_file(), expected);
  EXPECT_EQ(*archives.opened, 5);

  // A record of an older cache has no loaders: that jar alone is read again.
  auto cache = load_cache(mods.path(), kMods);
  // Unset is not the same as empty: only an unset list causes a new read. plain.jar with its empty
  // list stays cached, so the count goes from 5 to 6.
  cache.at("neo.jar").loaders.reset();
  save_cache(mods.path(), kMods, cache);
  EXPECT_EQ(loaders_by_file(), expected);
  EXPECT_EQ(*archives.opened, 6);
}

TEST(ContentScan, RebuiltRecordsKeepWhatOnlyTheDownloadKnew) {
  TempFolder game;
  FakeArchives archives;
  archives.by_name["m.jar"] = {
      {"fabric.mod.json", R"({"name":"M","version":"2","description":"d"})"}};
  archives.by_name["r.zip"] = {{"pack.mcmeta", R"({"pack":{"description":"pack"}})"}};
  // These five values come from the download and cannot be found in the file itself, so a rebuilt
  // record has to take them from the old one.
  const auto origin =
      R"("icon_url":"i","website_url":"w","project_id":"P","source":"modrinth","version_id":"V")";
  write_file(game / "mods" / "m.jar", "new bytes");
  // The recorded size of 1 does not fit the 9 bytes of "new bytes", so the record is stale and is
  // rebuilt. The other two folders use the same trick.
  write_file(game / "mods" / ".mod_cache.json",
             R"({"m.jar":{"name":"old","version":"1","authors":"A","filesize":1,"modified_at":1,)" +
                 std::string(origin) + "}}");
  write_file(game / "resourcepacks" / "r.zip", "new bytes");
  write_file(game / "resourcepacks" / ".resourcepack_cache.json",
             R"({"r.zip":{"name":"r","version":"5.0","authors":"A","filesize":1,"modified_at":1,)" +
                 std::string(origin) + "}}");
  write_file(game / "shaderpacks" / "s.zip", "new bytes");
  write_file(
      game / "shaderpacks" / ".shader_cache.json",
      R"({"s.zip":{"name":"s","version":"5.0","authors":"A","description":"d","icon_path":"x","filesize":1,"modified_at":1,)" +
          std::string(origin) + "}}");
  // For a mod the jar decides name, version and authors. It names no authors, so the old "A" is
  // dropped and not carried over.
  const auto mod = scan_content_folder(game / "mods", kMods, archives.opener())->at(0);
  EXPECT_EQ(mod.name, "M");
  EXPECT_EQ(mod.version, "2");
  EXPECT_EQ(mod.authors, std::nullopt);
  EXPECT_EQ(mod.project_id, "P");
  // A pack's metadata gives a description but neither version nor authors, so these two are kept
  // from the old record while the description is replaced.
  const auto pack =
      scan_content_folder(game / "resourcepacks", kResourcePacks, archives.opener())->at(0);
  EXPECT_EQ(pack.version, "5.0");
  EXPECT_EQ(pack.authors, "A");
  EXPECT_EQ(pack.description, "pack");
  EXPECT_EQ(pack.source, "modrinth");
  // With nothing read from the file, the version is kept but the old description is dropped.
  const auto shader =
      scan_content_folder(game / "shaderpacks", kShaderPacks, archives.opener())->at(0);
  EXPECT_EQ(shader.name, "s");
  EXPECT_EQ(shader.version, "5.0");
  EXPECT_EQ(shader.description, std::nullopt);
  EXPECT_EQ(shader.version_id, "V");
  EXPECT_EQ(*archives.opened, 2);  // shader packs are never opened
}

TEST(ContentFolderOps, TogglesRenameWithinTheFolderAndKeepTheOrigin) {
  TempFolder mods;
  write_file(mods / "a.jar", "a");
  write_file(mods / "b.jar.disabled.disabled", "b");
  // Only a.jar has a record; b's toggle below therefore shows that a file without one can be
  // renamed too.
  save_cache(mods.path(), kMods,
             {{"a.jar", CachedContent{.name = "A", .version = "1", .project_id = "P"}}});
  EXPECT_EQ(toggle_content_file(mods.path(), "a.jar", kMods), "a.jar.disabled");
  // The record moves to the new name along with the file. Left under the old one, it would be
  // dropped at the next scan and the project id lost.
  EXPECT_EQ(load_cache(mods.path(), kMods).at("a.jar.disabled").project_id, "P");
  EXPECT_EQ(toggle_content_file(mods.path(), "a.jar.disabled", kMods), "a.jar");
  // Enabling strips every .disabled at once, so one toggle is enough however many there are.
  EXPECT_EQ(toggle_content_file(mods.path(), "b.jar.disabled.disabled", kMods), "b.jar");
  EXPECT_EQ(read_file(mods / "b.jar"), "b");

  // A toggle never replaces another file.
  write_file(mods / "a.jar.disabled", "other");
  // Both names are taken, and a plain rename could silently replace the other file. The toggle
  // refuses, and both files keep their bytes.
  EXPECT_THROW(toggle_content_file(mods.path(), "a.jar", kMods), ContentError);
  EXPECT_EQ(read_file(mods / "a.jar"), "a");
  EXPECT_EQ(read_file(mods / "a.jar.disabled"), "other");

  // Caught by hand because EXPECT_THROW checks the type but not the text.
  try {
    toggle_content_file(mods.path(), "none.jar", kMods);
    ADD_FAILURE();
  } catch (const ContentError& e) {
    EXPECT_STREQ(e.what(), "File not found: none.jar");
  }
}

TEST(ContentFolderOps, HostileNamesAreRefusedAndTouchNothing) {
  TempFolder base;
  write_file(base / "outside.jar", "outside");
  write_file(base / "mods" / "x.jar", "x");
  // The last name needs its length of 7 given: built from the literal alone, the string would end
  // at the null character and be x.jar, which exists and would be accepted.
  for (const std::string& name : std::vector<std::string>{
           "", ".", "..", "../outside.jar", "a/b.jar", "a\\b.jar", std::string("x.jar\0y", 7)}) {
    EXPECT_THROW(toggle_content_file(base / "mods", name, kMods), ContentError) << name;
    EXPECT_THROW(delete_content_file(base / "mods", name), ContentError) << name;
  }
  // Without its suffix this name would be empty, so there is nothing to rename it to.
  write_file(base / "mods" / ".disabled", "d");
  EXPECT_THROW(toggle_content_file(base / "mods", ".disabled", kMods), ContentError);
  EXPECT_EQ(read_file(base / "outside.jar"), "outside");
  EXPECT_EQ(read_file(base / "mods" / "x.jar"), "x");
  // Deleting a file that is not there succeeds, while toggling one is an error.
  EXPECT_NO_THROW(delete_content_file(base / "mods", "never.jar"));
  delete_content_file(base / "mods", "x.jar");
  EXPECT_FALSE(fs::exists(base / "mods" / "x.jar"));
}

TEST(ContentFolderOps, AddsGoThroughTheStoreAndStopAtTheFirstFailure) {
  TempFolder base;
  ::fernwick::store::ContentStores stores(base / "data");
  write_file(base / "in" / "one.jar", "one");
  write_file(base / "in" / "three.jar", "three");
  // This folder does not exist yet; adding the first file creates it.
  const auto mods = base / "instances" / "a" / "mods";
  // The missing file stands in the middle on purpose: the one before it stays in place, and the
  // one after it is never reached.
  const std::vector<std::string> paths{(base / "in" / "one.jar").string(),
                                       (base / "in" / "missing.jar").string(),
                                       (base / "in" / "three.jar").string()};
  try {
    add_content_files(mods, paths, kMods, stores);
    ADD_FAILURE();
  } catch (const ContentError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Failed to copy " + paths[1] + ": ")) << e.what();
  }
  EXPECT_EQ(read_file(mods / "one.jar"), "one");
  EXPECT_EQ(fs::hard_link_count(mods / "one.jar"), 2u);  // the store's blob and this link
  EXPECT_FALSE(fs::exists(mods / "three.jar"));
  const auto shaders = base / "instances" / "a" / "shaderpacks";
  write_file(base / "in" / "three.zip", "three");
  // "/" has no file name to place and is skipped without an error, unlike a named file that is
  // missing.
  add_content_files(shaders, {(base / "in" / "three.zip").string(), "/"}, kShaderPacks, stores);
  EXPECT_EQ(read_file(shaders / "three.zip"), "three");
}

// A file the list would never show could not be removed there either: it is not placed.
TEST(ContentFolderOps, FilesTheListWouldNotShowAreRefused) {
  TempFolder base;
  ::fernwick::store::ContentStores stores(base / "data");
  // The suffix is judged by the kind of the target folder: pack.zip is refused as a mod, and
  // mod.jar as a shader pack. The last name has the right suffix and is refused for its OptiFine
  // start, with a reason of its own.
  const struct {
    const char* file;
    const ContentKind& kind;
    const char* folder;
    const char* reason;
  } cases[] = {
      {"notes.txt", kMods, "mods", "not a .jar file"},
      {"pack.zip", kMods, "mods", "not a .jar file"},
      {"mod.jar", kShaderPacks, "shaderpacks", "not a .zip file"},
      {"OptiFine_1.21.1_HD_U_J1.jar", kMods, "mods",
       "OptiFine is chosen in the installation's settings"},
  };
  for (const auto& c : cases) {
    const auto source = base / "in" / c.file;
    // The source exists in each case, so the refusal can come only from its name.
    write_file(source, "bytes");
    const auto folder = base / "instances" / "a" / c.folder;
    try {
      add_content_files(folder, {source.string()}, c.kind, stores);
      ADD_FAILURE() << c.file;
    } catch (const ContentError& e) {
      // Compared in full, since the reason after the path is what tells the cases apart.
      EXPECT_EQ(std::string(e.what()), "Failed to copy " + source.string() + ": " + c.reason);
    }
    EXPECT_FALSE(fs::exists(folder / c.file)) << c.file;
  }
}

}  // namespace
}  // namespace fernwick::installations::content
