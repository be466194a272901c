/*
 * Checks where a loader's installer lies in its Maven repository: installer_location builds a
 * relative path from loader kind, game version and loader version, and a URL by putting that path
 * behind the base.
 */
#include "game/loaders/installer_location.h"

#include <gtest/gtest.h>

namespace fernwick::game::loaders {
namespace {

using settings::loader_version_id;
using settings::ModloaderType;

TEST(InstallerLocation, FollowsEachLoadersRepositoryLayout) {
  struct Case {
    ModloaderType kind;
    std::string_view game;
    std::string_view loader;
    bool old_format;
    std::string_view classifier;
    std::string relative;
  };
  // A loader version that already starts with the game version gets no second prefix, as with
  // 1.7.10. The old format takes the classifier and .zip; otherwise the name ends in
  // -installer.jar and the classifier is ignored. NeoForge for 1.20.1 still uses the artifact
  // forge with the game version in front.
  for (const auto& c : {
           Case{ModloaderType::kForge, "1.20.1", "47.4.10", false, "universal",
                "net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-installer.jar"},
           Case{ModloaderType::kForge, "1.7.10", "1.7.10-10.13.4.1614-1.7.10", false, "universal",
                "net/minecraftforge/forge/1.7.10-10.13.4.1614-1.7.10/"
                "forge-1.7.10-10.13.4.1614-1.7.10-installer.jar"},
           Case{ModloaderType::kForge, "1.4.7", "6.6.2.534", true, "universal",
                "net/minecraftforge/forge/1.4.7-6.6.2.534/forge-1.4.7-6.6.2.534-universal.zip"},
           Case{ModloaderType::kForge, "1.2.5", "3.4.9.171", true, "client",
                "net/minecraftforge/forge/1.2.5-3.4.9.171/forge-1.2.5-3.4.9.171-client.zip"},
           Case{ModloaderType::kNeoForge, "1.21.1", "21.1.248", false, "universal",
                "net/neoforged/neoforge/21.1.248/neoforge-21.1.248-installer.jar"},
           Case{ModloaderType::kNeoForge, "1.20.1", "47.1.106", false, "universal",
                "net/neoforged/forge/1.20.1-47.1.106/forge-1.20.1-47.1.106-installer.jar"},
       }) {
    const auto location = installer_location(c.kind, "http://127.0.0.1:5/maven/", c.game, c.loader,
                                             c.old_format, c.classifier);
    ASSERT_TRUE(location) << c.relative;
    EXPECT_EQ(location->relative_path, c.relative);
    // The base already ends in a slash, so the URL must not gain a second one.
    EXPECT_EQ(location->url, "http://127.0.0.1:5/maven/" + c.relative);
  }
  // Slashes or backslashes in a version would add folders to the path, so there is no location for
  // it.
  for (std::string_view hostile : {"../../x", "1/2", "a\\b", ""})
    EXPECT_FALSE(installer_location(ModloaderType::kForge, "http://m", "1.20.1", hostile)) << hostile;
}

}  // namespace
}  // namespace fernwick::game::loaders
