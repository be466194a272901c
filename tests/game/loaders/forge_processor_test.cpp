// A Forge-style install from a real installer jar, read through the archive layer, whose
// processor is a real Java program (the fake processor jar built by the test build) run with the
// JDK: the outputs it writes are checked by their SHA-1s.

#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/loaders/forge_installer.h"
#include "game/loaders/installer_jar.h"
#include "game/versions/version_file_reader.h"
#include "net/http/sha1.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::game::loaders {
namespace {

using settings::loader_version_id;
using settings::ModloaderType;

namespace fs = std::filesystem;

// The path that {PATCHED} resolves to under libraries, from the coordinates with the classifier
// client in the profile below.
const std::string kPatched =
    "net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-client.jar";

// The two inserts appear in the text in the opposite order to the parameters: the SHA-1 fills the
// first {} and extra_args the second. The latter lands inside the args array after {PATCHED}, so
// it must be empty or begin with a comma, as in ,"--exit","7". {MINECRAFT_VERSION} sits within a
// longer argument, so it has to be replaced there as well and not just when it is the whole
// argument.
std::string profile_with(std::string_view extra_args, std::string_view expected_sha1) {
  return fmt::format(R"({{"version":"1.20.1-forge-47.4.10","minecraft":"1.20.1",
    "data":{{"BINPATCH":{{"client":"/data/client.lzma","server":""}},
             "PATCHED":{{"client":"[net.minecraftforge:forge:1.20.1-47.4.10:client]","server":""}},
             "PATCHED_SHA":{{"client":"'{}'","server":""}}}},
    "processors":[{{"jar":"fake:processor:1.0","args":["--side","{{SIDE}}","--content","patched by {{MINECRAFT_VERSION}}: ","--append-file","{{BINPATCH}}",
      "--output","{{PATCHED}}"{}],"outputs":{{"{{PATCHED}}":"{{PATCHED_SHA}}"}}}}]}})",
                     expected_sha1, extra_args);
}

// Holds a game folder and the entries of the installer jar to be. Tests add or change entries
// before install(), which packs them.
struct JavaRig {
  test::TempFolder game_dir;
  std::map<std::string, std::string> entries;

  JavaRig() {
    // The processor jar is put at the library path of fake:processor:1.0 beforehand, because the
    // download used in install() fetches nothing.
    test::write_file(game_dir / "libraries/fake/processor/1.0/processor-1.0.jar",
                     test::read_file(FERNWICK_FAKE_PROCESSOR_JAR));
    entries["version.json"] =
        R"({"id":"forge","inheritsFrom":"1.20.1","mainClass":"cpw.mods.bootstraplauncher.BootstrapLauncher","libraries":[
          {"name":"net.minecraftforge:forge:1.20.1-47.4.10:universal","downloads":{"artifact":{
           "path":"net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar","url":"","sha1":"","size":0}}}]})";
    entries["data/client.lzma"] = "binary patches";
    entries["maven/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar"] =
        "universal";
  }

  // Writes the entries to a zip on disk and opens it through the real archive layer, then installs
  // with the real process runner and the real reader of a jar's main class. The download alone is
  // replaced, by one that reports success.
  std::expected<fs::path, std::string> install() {
    std::vector<test::ZipMember> zip;
    for (const auto& [name, content] : entries) zip.push_back({.name = name, .content = content});
    const fs::path installer = game_dir / "installer.jar";
    test::write_zip(installer, zip);
    ForgeInstallTools tools{
        .installer = open_installer_archive(installer),
        .download_libraries =
            [](const std::vector<LibraryFile>&) -> std::expected<void, std::string> { return {}; },
        .run =
            [](const platform::Command& command, std::chrono::milliseconds) {
              // The processor's own exit status and error text are passed on, which is what the
              // failure test looks for in the message. The time limit handed to this callback is
              // not used.
              auto captured = platform::run_and_capture(command);
              return ProcessorOutcome{.status = captured.status,
                                      .out = captured.out,
                                      .err = captured.err,
                                      .timed_out = false};
            },
        .main_class = jar_main_class_reader(),
        .java = FERNWICK_JAVA};
    return install_from_installer(ForgeInstallRequest{.kind = ModloaderType::kForge,
                                                      .game_version = "1.20.1",
                                                      .loader_version = "47.4.10",
                                                      .game_dir = game_dir.path(),
                                                      .installer_path = installer},
                                  tools);
  }
};

TEST(ForgeProcessorRun, TheProcessorsOutputIsCheckedAndTheVersionFileWritten) {
  JavaRig rig;
  // The hash covers the whole text the program should write: the --content argument with the
  // version filled in, followed by the bytes of the extracted patches.
  rig.entries["install_profile.json"] =
      profile_with("", net::http::sha1_hex("patched by 1.20.1: binary patches"));
  auto installed = rig.install();
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(test::read_file(rig.game_dir / "libraries" / kPatched),
            "patched by 1.20.1: binary patches");
  EXPECT_EQ(
      test::read_file(
          rig.game_dir /
          "libraries/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar"),
      "universal");
  auto manifest = versions::read_version_file_now(*installed);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->id, "1.20.1-forge-47.4.10");
}

TEST(ForgeProcessorRun, AFailingOrWrongProcessorLeavesNoVersionFile) {
  // One case has the right SHA-1 but makes the program exit with 7; the other lets it succeed and
  // expects the hash of different text. Each failure is thus caught by its own check.
  struct Case {
    std::string name;
    std::string extra_args;
    std::string expected_sha1;
    std::string error_part;
  };
  for (const auto& c :
       {Case{"exit code", R"(,"--exit","7")",
             net::http::sha1_hex("patched by 1.20.1: binary patches"),
             "exit code 7\nFakeProcessor failing with 7"},
        Case{"other SHA-1", "", net::http::sha1_hex("something else"), "has SHA-1 "}}) {
    JavaRig rig;
    rig.entries["install_profile.json"] = profile_with(c.extra_args, c.expected_sha1);
    auto installed = rig.install();
    ASSERT_FALSE(installed) << c.name;
    // The message for the exit code includes what the Java program wrote to its error stream, so
    // the cause can be read from the install error.
    EXPECT_NE(installed.error().find(c.error_part), std::string::npos) << installed.error();
    EXPECT_FALSE(
        fs::exists(rig.game_dir / "versions/1.20.1-forge-47.4.10/1.20.1-forge-47.4.10.json"))
        << c.name;
    // In the SHA-1 case the program did write this file, as its hash was taken. It must be
    // removed, or the wrong jar would stay among the libraries.
    EXPECT_FALSE(fs::exists(rig.game_dir / "libraries" / kPatched)) << c.name;
  }
}

}  // namespace
}  // namespace fernwick::game::loaders
