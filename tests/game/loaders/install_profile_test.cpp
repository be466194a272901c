/*
 * Checks the chain that turns a Forge install profile into processor arguments.
 * read_install_profile parses the JSON, resolve_processor_values turns its data entries into a map
 * of names to texts for one side, and substitute_argument puts those texts into an argument. The
 * fixed setting and the recording extractor let paths be compared as text without unpacking an
 * installer. The last test runs the chain over whole profiles of published installers.
 */
#include "game/loaders/install_profile.h"

#include <gtest/gtest.h>

#include "game/loaders/processor_values.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

// The expected texts below follow from these paths: ROOT gives back game_dir, and a library
// coordinate lands under libraries_dir.
ProcessorSetting client_setting() {
  return ProcessorSetting{.game_dir = "/g",
                          .libraries_dir = "/g/libraries",
                          .minecraft_jar = "/g/versions/1.20.1/1.20.1.jar",
                          .installer = "/tmp/installer.jar",
                          .minecraft_version = "1.20.1",
                          .side = "client"};
}

// The extractor unpacks nothing: it notes the entry and answers folder / entry, so
// data/client.lzma becomes /work/data/client.lzma. The folder is copied into the lambda, but asked
// stays a pointer, so the vector must outlive the callable.
InstallerEntryExtractor extract_into(const fs::path& folder, std::vector<std::string>* asked) {
  return [folder, asked](std::string_view entry) -> std::expected<fs::path, std::string> {
    asked->emplace_back(entry);
    return folder / entry;
  };
}

TEST(InstallProfile, ReadsDataProcessorsAndLibraries) {
  auto profile =
      read_install_profile(test::read_file(FERNWICK_TEST_DATA "/data/install_profile.json"));
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->version, "1.20.1-forge-47.4.10");
  EXPECT_EQ(profile->json, "/version.json");
  EXPECT_FALSE(profile->path);
  ASSERT_EQ(profile->processors.size(), 2U);
  // One processor is left out for the client and the other is kept, so a reader that ignored the
  // sides would fail one of these two checks.
  EXPECT_FALSE(profile->processors[0].runs_on("client"));
  EXPECT_TRUE(profile->processors[1].runs_on("client"));
  // Reading leaves both halves of an output as placeholders; they get their texts later, through
  // substitute_argument.
  EXPECT_EQ(profile->processors[1].outputs.at("{PATCHED}"), "{PATCHED_SHA}");
  ASSERT_EQ(profile->libraries.size(), 1U);

  EXPECT_NE(read_install_profile(R"({"install":{},"versionInfo":{}})")
                .error()
                .find("Forge install profile: "),
            std::string::npos);
}

TEST(ProcessorValues, ResolvesBuiltInsLiteralsLibrariesAndInstallerEntries) {
  auto profile =
      read_install_profile(test::read_file(FERNWICK_TEST_DATA "/data/install_profile.json"));
  ASSERT_TRUE(profile);
  std::vector<std::string> asked;
  auto values = resolve_processor_values(*profile, client_setting(), extract_into("/work", &asked));
  ASSERT_TRUE(values) << values.error();
  EXPECT_EQ(values->at("SIDE"), "client");
  EXPECT_EQ(values->at("MINECRAFT_JAR"), "/g/versions/1.20.1/1.20.1.jar");
  EXPECT_EQ(values->at("ROOT"), "/g");
  EXPECT_EQ(values->at("PATCHED_SHA"), "4d8a9a63dc16a45d7fc5c54c627234f601d0cc17");
  EXPECT_EQ(values->at("PATCHED"),
            "/g/libraries/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-client.jar");
  // This file ends in .txt where the one above ends in .jar, so the extension has to survive the
  // resolving too.
  EXPECT_EQ(values->at("MAPPINGS"),
            "/g/libraries/de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/"
            "mcp_config-1.20.1-20230612.114412-mappings.txt");
  EXPECT_EQ(values->at("BINPATCH"), "/work/data/client.lzma");
  // Exactly one value comes out of the installer, and its name is asked for without a leading
  // slash, which would make folder / entry drop the folder.
  EXPECT_EQ(asked, std::vector<std::string>{"data/client.lzma"});
}

TEST(ProcessorValues, AHostileLibraryNameOrAFailedExtractionFails) {
  InstallProfile profile;
  // The brackets mark a library coordinate. Its version part would climb out of the libraries
  // folder once joined to it, so the coordinate is refused and the error names the data key.
  profile.data["X"] = SidedValue{.client = "[a:b:../../../etc]", .server = ""};
  std::vector<std::string> asked;
  auto values = resolve_processor_values(profile, client_setting(), extract_into("/work", &asked));
  ASSERT_FALSE(values);
  EXPECT_EQ(values.error(), "Forge install data X: Invalid Maven coordinate: a:b:../../../etc");

  // The same key is overwritten, and the leading slash now sends the value to the extractor. That
  // one refuses whatever it is asked, so the check is that its error is passed on behind the key.
  profile.data["X"] = SidedValue{.client = "/data/../../x", .server = ""};
  auto refused = resolve_processor_values(profile, client_setting(), [](std::string_view) {
    return std::expected<fs::path, std::string>(std::unexpected("entry refused"));
  });
  EXPECT_EQ(refused.error(), "Forge install data X: entry refused");
}

TEST(SubstituteArgument, PutsValuesIntoTheText) {
  const std::map<std::string, std::string> values{{"SIDE", "client"}, {"OUT", "/g/out.jar"}};
  struct Case {
    std::string_view argument;
    std::string expected;
  };
  // Quotes and a backslash both keep {SIDE} as plain text and are dropped themselves. An argument
  // in brackets becomes the path of that library under the folder given as the last parameter.
  for (const auto& c : {
           Case{"--side", "--side"},
           Case{"{SIDE}", "client"},
           Case{"--out={OUT}", "--out=/g/out.jar"},
           Case{"'{SIDE}'", "{SIDE}"},
           Case{"\\{SIDE}", "{SIDE}"},
           Case{"a{SIDE}b{OUT}", "aclientb/g/out.jar"},
           Case{"[net.minecraft:client:1.20.1:slim]",
                "/lib/net/minecraft/client/1.20.1/client-1.20.1-slim.jar"},
       }) {
    auto result = substitute_argument(c.argument, values, "/lib");
    ASSERT_TRUE(result) << c.argument << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.argument;
  }
  // In order: a name without a value, a brace and a quote left open, a backslash with nothing
  // after it, and a coordinate with a dotted part that would leave the folder.
  for (std::string_view bad : {"{MISSING}", "{SIDE", "'open", "trailing\\", "[a:..:1]"})
    EXPECT_FALSE(substitute_argument(bad, values, "/lib")) << bad;
  EXPECT_EQ(substitute_argument("{MISSING}", values, "/lib").error(),
            "Processor argument {MISSING}: no value for MISSING");
}

TEST(InstallProfile, EveryClientArgumentOfThePublishedInstallersResolves) {
  for (std::string_view name : {"loaders/forge/1.20.1-47.4.10.install_profile.json",
                                "loaders/neoforge/21.1.248.install_profile.json"}) {
    FW_REQUIRE_SHARED_FIXTURE(path, name);
    auto profile = read_install_profile(test::read_file(path));
    ASSERT_TRUE(profile) << name << ": " << profile.error();
    std::vector<std::string> asked;
    // The setting says 1.20.1 for both installers, so only the success of the resolving is checked
    // here, not the paths.
    auto values =
        resolve_processor_values(*profile, client_setting(), extract_into("/work", &asked));
    ASSERT_TRUE(values) << name << ": " << values.error();
    // Without this count, a profile whose processors were all skipped would pass with nothing
    // checked.
    std::size_t client_processors = 0;
    for (const auto& processor : profile->processors) {
      if (!processor.runs_on("client")) continue;
      ++client_processors;
      for (const auto& argument : processor.args)
        EXPECT_TRUE(substitute_argument(argument, *values, "/g/libraries"))
            << name << ": " << argument;
      for (const auto& [output, sha1] : processor.outputs) {
        EXPECT_TRUE(substitute_argument(output, *values, "/g/libraries")) << output;
        auto digest = substitute_argument(sha1, *values, "/g/libraries");
        ASSERT_TRUE(digest) << sha1;
        // A SHA-1 written in hex has 40 digits, so a placeholder left in the text would show up
        // here.
        EXPECT_EQ(digest->size(), 40U) << sha1;
      }
    }
    EXPECT_GT(client_processors, 0U) << name;
  }
}

}  // namespace
}  // namespace fernwick::game::loaders
