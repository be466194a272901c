/*
 * Takes version files from the test data all the way to a command line. load_version_chain merges
 * a file with those it inherits from, the merged manifest yields the launch version and the class
 * path libraries, and launch_arguments fills in the placeholders. The expected lists are exact, so
 * a change in order, spacing or library choice at any of these stages shows up here.
 */
#include "game/launch/version_chain.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/launch/command_line.h"

namespace fernwick::game::launch {
namespace {

const std::filesystem::path kVersions =
    std::filesystem::path(FERNWICK_TEST_DATA) / "data" / "versions";

/// The arguments of an offline launch of `top_id`, with the class path built from the file.
std::vector<std::string> offline_arguments(const std::string& top_id, const std::string& game) {
  // `top_id` names the file to start from and `game` the plain game version under it; the two are
  // equal when no loader is involved.
  const auto manifest = load_version_chain(kVersions, top_id, game);
  EXPECT_TRUE(manifest.has_value()) << (manifest ? "" : manifest.error().what());
  const auto version = launch_version_of(*manifest);
  LaunchPaths paths;
  paths.library_directory = "/mc/libraries";
  // The jar at the end is named after `game`, not `top_id`, so a Fabric launch still uses
  // 1.20.1.jar.
  paths.classpath =
      build_class_path(class_path_libraries_of(*manifest), "/mc/libraries",
                       "/mc/versions/" + game + "/" + game + ".jar", version.main_class, "x86_64");
  paths.natives_directory = "/mc/natives";
  paths.game_directory = "/games/a";
  paths.assets_root = "/mc/assets";
  paths.version_name = game;
  // The same dashed id is given twice: the command line shows it without dashes after --uuid and
  // unchanged after --accessToken.
  const LaunchIdentity identity{AccountKind::kFree, "Steve", "0b7c2a4e-1111-2222-3333-444455556666",
                                "0b7c2a4e-1111-2222-3333-444455556666"};
  LaunchSettings settings;
  const auto values = launch_placeholders(paths, version, identity, {}, settings);
  auto args = launch_arguments(values, version, {}, identity.kind, settings);
  EXPECT_TRUE(args.has_value());
  // From the class path on: what the version file decides.
  const auto class_path = std::ranges::find(*args, "-cp");
  // Stepping past "-cp" itself makes element 0 the class path, which the checks on the Fabric
  // launch index directly.
  return {class_path + 1, args->end()};
}

TEST(VersionChainTest, LegacyModernAndInheritingFilesGiveTheirCommandLines) {
  EXPECT_EQ(
      offline_arguments("1.12.2", "1.12.2"),
      (std::vector<std::string>{
          "/mc/libraries/com/mojang/patchy/1.3.9/patchy-1.3.9.jar:/mc/versions/1.12.2/1.12.2.jar",
          "net.minecraft.client.main.Main",
          "--username",
          "Steve",
          "--version",
          "1.12.2",
          "--gameDir",
          "/games/a",
          "--assetsDir",
          "/mc/assets",
          "--assetIndex",
          "1.12",
          "--uuid",
          "0b3fbe2a3b1c7762142fb5d5ae797fba",
          "--accessToken",
          "0b7c2a4e-1111-2222-3333-444455556666",
          "--userType",
          "legacy",
          "--versionType",
          "Fernwick"}));
  EXPECT_EQ(offline_arguments("1.20.1", "1.20.1"),
            (std::vector<std::string>{
                "/mc/libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar:"
                "/mc/libraries/org/ow2/asm/asm/9.3/asm-9.3.jar:/mc/versions/1.20.1/1.20.1.jar",
                "net.minecraft.client.main.Main", "--username", "Steve", "--version", "1.20.1",
                "--uuid", "0b3fbe2a3b1c7762142fb5d5ae797fba", "--accessToken",
                "0b7c2a4e-1111-2222-3333-444455556666", "--userType", "legacy"}));
  // Fabric over 1.20.1: its libraries come first and its asm 9.6 wins over the game's 9.3.
  const auto fabric = offline_arguments("1.20.1-fabric-0.15.0", "1.20.1");
  // Java takes a class from the first jar that has it, so the order matters. The two asm entries
  // differ only in version and collapse into one, while lwjgl is inherited from the game.
  EXPECT_EQ(fabric[0],
            "/mc/libraries/net/fabricmc/fabric-loader/0.15.0/fabric-loader-0.15.0.jar:"
            "/mc/libraries/org/ow2/asm/asm/9.6/asm-9.6.jar:"
            "/mc/libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar:/mc/versions/1.20.1/1.20.1.jar");
  // One argument, inner and trailing spaces included. Split at the spaces, it would hand Java the
  // game's main class as the class to start, ahead of the Fabric one.
  EXPECT_EQ(fabric[1], "-DFabricMcEmu= net.minecraft.client.main.Main ");
  EXPECT_EQ(fabric[2], "net.fabricmc.loader.impl.launch.knot.KnotClient");

  // The command line does not show which Java is wanted, so that is read from the merged manifest.
  const auto merged = load_version_chain(kVersions, "1.20.1-fabric-0.15.0", "1.20.1");
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->java_version->major_version, 17);
  EXPECT_EQ(load_version_chain(kVersions, "1.12.2", "1.12.2")->java_version->component,
            "jre-legacy");
}

TEST(VersionChainTest, AMissingFileEndsTheLaunchWithItsText) {
  const auto missing = load_version_chain(kVersions, "9.9.9", "9.9.9");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), GameErrorKind::kManifestError);
  // Only the presence of a text is required, not its wording.
  EXPECT_FALSE(std::string(missing.error().what()).empty());
}

}  // namespace
}  // namespace fernwick::game::launch
