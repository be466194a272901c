/*
 * Pins the two ways a Maven coordinate becomes a path. maven_coordinate_path gives folder and file
 * name apart and ignores a fifth part; artifact_relative_path gives one joined path, understands
 * an extension after "@" and refuses a fifth part.
 */
#include "game/loaders/maven_path.h"

#include <gtest/gtest.h>

namespace fernwick::game::loaders {
namespace {

TEST(MavenCoordinatePath, SplitsIntoFolderAndFileName) {
  struct Case {
    std::string_view coordinate;
    std::string directory;
    std::string file_name;
  };
  for (const auto& c : {
           // Only the group's dots turn into slashes; the version 0.16.9 keeps its own. A fourth
           // part is appended to the file name after a hyphen.
           Case{"net.fabricmc:fabric-loader:0.16.9", "net/fabricmc/fabric-loader/0.16.9",
                "fabric-loader-0.16.9.jar"},
           Case{"org.lwjgl:lwjgl:3.3.3:natives-windows", "org/lwjgl/lwjgl/3.3.3",
                "lwjgl-3.3.3-natives-windows.jar"},
           Case{"a:b:1:c:ignored", "a/b/1", "b-1-c.jar"},
       }) {
    auto path = maven_coordinate_path(c.coordinate);
    ASSERT_TRUE(path) << c.coordinate;
    EXPECT_EQ(path->directory, c.directory);
    EXPECT_EQ(path->file_name, c.file_name);
  }
  EXPECT_EQ(maven_coordinate_path("a:b").error(), "Invalid Maven coordinate: a:b");
}

TEST(ArtifactRelativePath, TakesClassifierAndExtension) {
  // The text after "@" replaces the default jar extension and belongs to neither classifier nor
  // version: "mappings@txt" ends the name in "-mappings.txt".
  EXPECT_EQ(
      artifact_relative_path("de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412:mappings@txt")
          .value(),
      "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/"
      "mcp_config-1.20.1-20230612.114412-mappings.txt");
  EXPECT_EQ(artifact_relative_path("de.oceanlabs.mcp:mcp_config:1.20.1@zip").value(),
            "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip");
  EXPECT_EQ(artifact_relative_path("net.minecraftforge:forge:1.20.1-47.4.10:client").value(),
            "net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-client.jar");
}

TEST(ArtifactRelativePath, RefusesNamesThatCouldLeaveTheFolder) {
  // Refused are ".." as a part, slashes and backslashes, empty parts, and too few or too many
  // parts. "a..b" counts because its dots would become slashes around an empty folder name.
  for (std::string_view hostile : {"..:x:1", "a:..:1", "a:b:..", "a:b:1:../../x", "a:b:1@../x",
                                   "a..b:c:1", "a/b:c:1", "a:b\\c:1", "a::1", "a:b", "a:b:1:c:d"}) {
    EXPECT_FALSE(artifact_relative_path(hostile)) << hostile;
  }
}

}  // namespace
}  // namespace fernwick::game::loaders
