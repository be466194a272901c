#include "game/launch/class_path.h"

#include <gtest/gtest.h>

namespace fernwick::game::launch {
namespace {

TEST(LibraryKeyTest, DropsTheVersionPart) {
  EXPECT_EQ(library_key("org.lwjgl:lwjgl:3.3.1:natives-windows"),
            "org.lwjgl:lwjgl:natives-windows");
  EXPECT_EQ(library_key("org.lwjgl:lwjgl:3.3.1"), "org.lwjgl:lwjgl");
  EXPECT_EQ(library_key("a:b::natives"), "a:b:natives");
  EXPECT_EQ(library_key("a:b"), "a:b");
}

TEST(BuildClassPathTest, LaterLibrariesWinAndOtherMachinesAreLeftOut) {
  const std::vector<ClassPathLibrary> libraries = {
      {"org.ow2.asm:asm:9.3", true, std::nullopt, std::nullopt},
      {"com.example:windows-only:1.0", false, std::nullopt, std::nullopt},
      {"a:b", true, std::nullopt, std::nullopt},
      {"org.lwjgl:lwjgl:3.3.1:natives-linux-arm64", true, std::nullopt, std::nullopt},
      {"net.fabricmc:intermediary:1.20.1", true, std::nullopt,
       "https://maven.fabricmc.net/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar"},
      {"com.mojang:brigadier:1.1.8", true, "com\\mojang/brigadier.jar", std::nullopt},
      {"org.ow2.asm:asm:9.6", true, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(
      build_class_path(libraries, "/l", std::string("/v/1.20.1.jar"), "net.main.Main", "x86_64"),
      "/l/org/ow2/asm/asm/9.6/asm-9.6.jar:/l/com/mojang/brigadier.jar:"
      "/l/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar:/v/1.20.1.jar");
  EXPECT_EQ(build_class_path({libraries[3]}, "/l", std::nullopt, "m", "aarch64"),
            "/l/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar");
  EXPECT_EQ(build_class_path({}, "/l", std::string("/v/c.jar"),
                             "cpw.mods.bootstraplauncher.Bootstrap", "x86_64"),
            "");
}

}  // namespace
}  // namespace fernwick::game::launch
