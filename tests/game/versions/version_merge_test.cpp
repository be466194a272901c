/*
 * These tests cover laying a loader's manifest (the child) over the manifest of its game version
 * (the parent). The merge changes its first argument in place, so the tests copy the parent, or
 * note what they need from it, before calling. Small files and literals fix the rule for each
 * field: some are replaced, some joined, and the identity stays the parent's. Real loader files
 * then confirm the rules at full size, ending with an old Forge profile that wraps its manifest in
 * another object.
 */
#include "game/versions/version_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serde/json.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::versions {
namespace {

MinecraftVersionManifest read(const std::filesystem::path& path) {
  return deserialize_version_manifest(test::read_file(path));
}

// Keeps order and duplicates, so a comparison also shows where each library ended up.
std::vector<std::string> library_names(const MinecraftVersionManifest& m) {
  std::vector<std::string> names;
  for (const Library& library : m.libraries) names.push_back(library.name);
  return names;
}

TEST(VersionMerge, ChildAddsAndReplacesWhileTheParentKeepsItsIdentity) {
  MinecraftVersionManifest merged = read(FERNWICK_TEST_DATA "/data/merge_parent.json");
  const MinecraftVersionManifest parent = merged;
  MinecraftVersionManifest child = read(FERNWICK_TEST_DATA "/data/merge_child_quilt.json");
  // extra_jars is not among the keys of the JSON form, so neither file can supply it and both
  // lists are filled in by hand.
  merged.extra_jars = {"/p.jar"};
  child.extra_jars = {"/c.jar"};
  merge_version_manifest(merged, child);

  EXPECT_EQ(merged.main_class, "org.quiltmc.loader.impl.launch.knot.KnotClient");
  EXPECT_EQ(merged.minecraft_arguments, "");  // present but empty still wins
  // Libraries are joined, not reduced: the same asm entry stays twice, and nothing in the merge
  // picks one of them.
  EXPECT_EQ(library_names(merged),
            (std::vector<std::string>{"com.mojang:logging:1.1.1", "org.ow2.asm:asm:9.3",
                                      "org.ow2.asm:asm:9.3", "org.quiltmc:quilt-loader:0.26.0"}));
  EXPECT_EQ(merged.extra_jars, (std::vector<std::string>{"/p.jar", "/c.jar"}));
  ASSERT_TRUE(merged.downloads);
  // Downloads merge by name: the child's client replaces the parent's, while server stays beside
  // it.
  EXPECT_EQ(merged.downloads->at("client").sha1, "c2");
  EXPECT_EQ(merged.downloads->at("server").sha1, "s1");
  ASSERT_TRUE(merged.arguments);  // the parent had none: the child's lists
  EXPECT_EQ(merged.arguments->game.size(), 1u);
  ASSERT_TRUE(merged.logging);  // a child logging without client removes the parent's
  EXPECT_FALSE(merged.logging->client);
  // identity stays the parent's, also where the parent has nothing (javaVersion)
  EXPECT_EQ(merged.id, parent.id);
  EXPECT_EQ(merged.type, parent.type);
  EXPECT_EQ(merged.time, parent.time);
  EXPECT_EQ(merged.release_time, parent.release_time);
  // The merged record names no parent of its own, so it can be used as a complete manifest.
  EXPECT_EQ(merged.inherits_from, "");
  EXPECT_EQ(merged.assets, parent.assets);
  EXPECT_EQ(merged.asset_index, parent.asset_index);
  EXPECT_FALSE(merged.java_version);
}

TEST(VersionMerge, AbsentChildPartsKeepTheParentsAndListsConcatenateParentFirst) {
  auto parse = [](std::string_view json) { return deserialize_version_manifest(json); };
  // The child below has no mainClass and no minecraftArguments, and the two are judged
  // differently. mainClass is a plain text, so an absent one reads as "" and must not overwrite
  // "P". minecraftArguments is optional, so only an absent one keeps "--p"; a present empty text
  // would win.
  MinecraftVersionManifest merged =
      parse(R"({"mainClass":"P","arguments":{"game":["a"],"jvm":["b"]},"logging":{"client":null},)"
            R"("minecraftArguments":"--p"})");
  merge_version_manifest(merged,
                         parse(R"({"arguments":{"game":["c"],"jvm":["d"]},"downloads":{}})"));
  EXPECT_EQ(merged.main_class, "P");
  EXPECT_EQ(merged.minecraft_arguments, "--p");
  // With arguments on both sides, game and jvm are each joined, parent first. The order matters
  // because it is the order of the final command line parts.
  EXPECT_EQ(serde::to_json(*merged.arguments), R"({"game":["a","c"],"jvm":["b","d"]})");
  ASSERT_TRUE(merged.downloads);  // an empty child map over none gives an empty map
  EXPECT_TRUE(merged.downloads->empty());
  // The child says nothing about logging, so the parent's object stays, although its client is
  // null.
  EXPECT_TRUE(merged.logging);
}

TEST(VersionMerge, RealLoaderChildrenOverTheirGameVersions) {
  struct Case {
    const char* parent;
    const char* child;
    const char* main_class;
    bool structured_arguments;
  };
  // The merge does not check that the two belong together: the 1.21.1 Fabric profile is laid over
  // 1.21.4 here. The 1.12.2 pair is the one that uses the single minecraftArguments text instead
  // of structured lists.
  const Case cases[] = {
      {"mojang/version_1.21.4.json",
       "loaders/fabric/profile_fabric-loader-0.16.9-1.21.1.installed.json",
       "net.fabricmc.loader.impl.launch.knot.KnotClient", true},
      {"mojang/version_1.20.1.json", "loaders/forge/1.20.1-47.4.10.version.json",
       "cpw.mods.bootstraplauncher.BootstrapLauncher", true},
      {"mojang/version_1.21.4.json", "loaders/neoforge/21.1.248.version.json",
       "cpw.mods.bootstraplauncher.BootstrapLauncher", true},
      {"mojang/version_1.12.2.json", "loaders/forge/1.12.2-14.23.5.2859.version.json",
       "net.minecraft.launchwrapper.Launch", false},
      {"mojang/version_1.20.1.json",
       "loaders/fabric/profile_fabric-loader-0.14.22-1.20.1.installed.json",
       "net.fabricmc.loader.impl.launch.knot.KnotClient", true},
  };
  for (const Case& c : cases) {
    FW_REQUIRE_SHARED_FIXTURE(parent_path, c.parent);
    FW_REQUIRE_SHARED_FIXTURE(child_path, c.child);
    MinecraftVersionManifest merged = read(parent_path);
    // merged is overwritten by the merge, so the comparisons below need this untouched copy.
    const MinecraftVersionManifest parent = merged;
    const MinecraftVersionManifest child = read(child_path);
    merge_version_manifest(merged, child);
    SCOPED_TRACE(c.child);
    EXPECT_EQ(merged.main_class, c.main_class);
    EXPECT_EQ(merged.id, parent.id);
    EXPECT_EQ(merged.java_version, parent.java_version);
    EXPECT_EQ(merged.asset_index, parent.asset_index);
    ASSERT_EQ(merged.libraries.size(), parent.libraries.size() + child.libraries.size());
    // First from the parent and last from the child: with the size check above, this shows that
    // the child's libraries are appended.
    EXPECT_EQ(merged.libraries.front(), parent.libraries.front());
    EXPECT_EQ(merged.libraries.back(), child.libraries.back());
    EXPECT_EQ(merged.arguments.has_value(), c.structured_arguments);
    if (c.structured_arguments) {
      EXPECT_EQ(merged.arguments->game.size(),
                parent.arguments->game.size() + child.arguments->game.size());
      EXPECT_EQ(merged.arguments->jvm.size(),
                parent.arguments->jvm.size() + child.arguments->jvm.size());
    } else {
      // The older argument text is replaced as a whole, not joined like the lists.
      EXPECT_EQ(merged.minecraft_arguments, child.minecraft_arguments);
    }
    // Written and read again, the merged file is the same record.
    EXPECT_EQ(deserialize_version_manifest(serialize_version_manifest(merged)), merged);
  }
}

// Gives the reader a shape for install profiles that keep the version manifest under a key of
// their own.
struct LegacyInstallProfile {
  MinecraftVersionManifest version_info;
};

}  // namespace
}  // namespace fernwick::game::versions

// A specialization must stand in a namespace that encloses its template, so the test namespaces
// are closed before it and opened again after it. It must also come before the first from_json of
// this type. The unnamed namespace still lets the type be named here, within the same source file.
template <>
struct fernwick::serde::Record<fernwick::game::versions::LegacyInstallProfile> {
  using T = fernwick::game::versions::LegacyInstallProfile;
  static constexpr std::string_view name = "LegacyInstallProfile";
  static constexpr auto fields = std::tuple{field("versionInfo", &T::version_info)};
};

namespace fernwick::game::versions {
namespace {

TEST(VersionMerge, OldForgeProfileOverTheOldestGameFormat) {
  FW_REQUIRE_SHARED_FIXTURE(parent_path, "mojang/version_1.7.10.json");
  FW_REQUIRE_SHARED_FIXTURE(profile_path,
                            "loaders/forge/1.7.10-10.13.4.1614.install_profile_legacy.json");
  MinecraftVersionManifest merged = read(parent_path);
  // Noted before the merge, which grows this same list.
  const size_t parent_libraries = merged.libraries.size();
  MinecraftVersionManifest child =
      serde::from_json<LegacyInstallProfile>(test::read_file(profile_path)).version_info;
  // Copied out because the child is moved into the merge on the next line and must not be read
  // afterwards.
  const std::string child_arguments = *child.minecraft_arguments;
  merge_version_manifest(merged, std::move(child));
  EXPECT_EQ(merged.main_class, "net.minecraft.launchwrapper.Launch");
  EXPECT_EQ(merged.minecraft_arguments, child_arguments);
  // The profile brings 18 libraries of its own, and none is dropped as a duplicate of the
  // parent's.
  EXPECT_EQ(merged.libraries.size(), parent_libraries + 18);
  EXPECT_EQ(merged.id, "1.7.10");
}

}  // namespace
}  // namespace fernwick::game::versions
