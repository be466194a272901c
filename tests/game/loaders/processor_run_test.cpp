/*
 * Pins how one Forge install processor is run and how its outputs are checked. run_processor fills
 * in the placeholders, refuses outputs outside the game folder, skips the work if the outputs are
 * already in place, and otherwise starts Java and compares the SHA-1s. ProcessorRig replaces the
 * process start with a function that each test sets, and records the commands.
 * outputs_not_in_place makes the same comparison without running or deleting anything, and
 * main_class_of_manifest finds the class to start.
 */
#include "game/loaders/processor_run.h"

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "platform/platform_error.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A game folder with one processor and a scripted process. environment() hands out the address of
// values and captures this object, so the rig must outlive the environment and must not be moved
// meanwhile.
struct ProcessorRig {
  test::TempFolder game_dir;
  // Built from game_dir, and output from libraries, so the three fields must keep this order of
  // declaration.
  fs::path libraries = game_dir / "libraries";
  fs::path output = libraries / "net/minecraftforge/forge/1.0/forge-1.0-client.jar";
  // What the placeholders stand for: {OUT} is the output's path and {OUT_SHA} the SHA-1 of the
  // text "patched", so only that content passes the check.
  std::map<std::string, std::string> values{
      {"OUT", output.string()}, {"OUT_SHA", net::http::sha1_hex("patched")}, {"SIDE", "client"}};
  std::vector<platform::Command> commands;
  // Must be set before a test lets a command start; calling an empty function throws.
  std::function<ProcessorOutcome(const platform::Command&)> behaviour;

  // The main jar is kept apart from the class path. Outputs map a path to its expected SHA-1, both
  // written as placeholders that are looked up in values.
  Processor processor() const {
    return Processor{.jar = "net.minecraftforge:binarypatcher:1.1.1",
                     .classpath = {"commons-io:commons-io:2.4"},
                     .args = {"--output", "{OUT}", "--side", "{SIDE}"},
                     .outputs = {{"{OUT}", "{OUT_SHA}"}},
                     .sides = std::nullopt};
  }

  ProcessorEnvironment environment() {
    return ProcessorEnvironment{
        .game_dir = game_dir.path(),
        .java = "/runtime/bin/java",
        .libraries_dir = libraries,
        .values = &values,
        .run =
            [this](const platform::Command& command, std::chrono::milliseconds) {
              // Recorded before the behaviour runs, so a start that throws is counted too.
              commands.push_back(command);
              return behaviour(command);
            },
        .main_class = [](const fs::path&) -> std::expected<std::string, std::string> {
          return "net.minecraftforge.binarypatcher.ConsoleTool";
        },
        .limit = 5s};
  }

  // Acts as a processor that exits with code 0 after writing this content. With anything but
  // "patched" the exit looks fine and only the SHA-1 tells.
  ProcessorOutcome writes(std::string_view content) const {
    test::write_file(output, content);
    return ProcessorOutcome{.status = {.code = 0, .signal = 0},
                            .out = "patched 1 class\n",
                            .err = "",
                            .timed_out = false};
  }
};

TEST(RunProcessor, RunsTheJarWithItsClassPathAndChecksTheOutput) {
  ProcessorRig rig;
  test::LogCapture log;
  rig.behaviour = [&](const platform::Command&) { return rig.writes("patched"); };
  ASSERT_TRUE(run_processor(rig.processor(), rig.environment()));
  ASSERT_EQ(rig.commands.size(), 1U);
  const auto& command = rig.commands[0];
  EXPECT_EQ(command.program, "/runtime/bin/java");
  // The processor's own jar comes first, then its class path, each coordinate resolved below the
  // libraries folder. The main class follows as an argument of its own, since it is found
  // beforehand.
  const std::string classpath =
      (rig.libraries / "net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar").string() +
      ":" + (rig.libraries / "commons-io/commons-io/2.4/commons-io-2.4.jar").string();
  EXPECT_EQ(command.args, (std::vector<std::string>{
                              "-cp", classpath, "net.minecraftforge.binarypatcher.ConsoleTool",
                              "--output", rig.output.string(), "--side", "client"}));
  // What the processor prints has to reach the log, in whichever record.
  bool output_logged = false;
  for (const auto& record : log.records())
    output_logged |= record.text.find("patched 1 class") != std::string::npos;
  EXPECT_TRUE(output_logged);

  // A second run finds the output in place and starts nothing.
  ASSERT_TRUE(run_processor(rig.processor(), rig.environment()));
  EXPECT_EQ(rig.commands.size(), 1U);
}

TEST(RunProcessor, EveryFailureFailsTheStepWithItsText) {
  // The behaviour takes the rig as an argument because each case gets a new one, created only
  // inside the loop.
  struct Case {
    std::string name;
    std::function<ProcessorOutcome(ProcessorRig&)> behaviour;
    std::string error_part;
    // Whether the output file may remain afterwards. It is false throughout: the case with the
    // wrong SHA-1 does write a file, and the step has to delete it, so that no bad file stays in
    // the libraries.
    bool output_left;
  };
  const std::vector<Case> cases{
      {"exit code",
       [](ProcessorRig&) {
         // The error output follows the exit code in the message.
         return ProcessorOutcome{.status = {.code = 3, .signal = 0},
                                 .out = "",
                                 .err = "boom: bad patch",
                                 .timed_out = false};
       },
       "exit code 3\nboom: bad patch", false},
      {"time-out",
       [](ProcessorRig&) {
         // The time-out is reported, not the code -1 or signal 9 that come with it. As the error
         // output is empty, the message quotes the normal output instead.
         return ProcessorOutcome{
             .status = {.code = -1, .signal = 9}, .out = "working", .err = "", .timed_out = true};
       },
       "did not finish within 5 s\nworking", false},
      {"no output",
       [](ProcessorRig&) {
         // Exit code 0 does not prove success; the promised file must be there.
         return ProcessorOutcome{
             .status = {.code = 0, .signal = 0}, .out = "", .err = "", .timed_out = false};
       },
       "it did not write", false},
      {"wrong SHA-1", [](ProcessorRig& rig) { return rig.writes("tampered"); },
       "has SHA-1 " + net::http::sha1_hex("tampered") + ", expected " +
           net::http::sha1_hex("patched"),
       false},
  };
  for (const auto& c : cases) {
    ProcessorRig rig;
    rig.behaviour = [&](const platform::Command&) { return c.behaviour(rig); };
    auto result = run_processor(rig.processor(), rig.environment());
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with(
        "Forge processor net.minecraftforge:binarypatcher:1.1.1 failed: "))
        << result.error();
    EXPECT_NE(result.error().find(c.error_part), std::string::npos)
        << c.name << ": " << result.error();
    EXPECT_EQ(fs::exists(rig.output), c.output_left) << c.name;
  }
}

// The outputs come from the installer's profile, and an output with another SHA-1 is deleted:
// one that is not below the game folder fails the step before the processor runs, and the file
// there is left alone.
TEST(RunProcessor, AnOutputOutsideTheGameFolderIsRefusedBeforeAnythingRuns) {
  test::TempFolder elsewhere;
  const fs::path victim = elsewhere / "notes.txt";
  struct Case {
    std::string name;
    std::string output;
  };
  // Ways to name a path outside: by placeholder, as a quoted literal, through "..", and relative
  // to the working folder. "{ROOT}-x" begins with the same characters as the game folder, so
  // comparing text prefixes would let it through. The folder itself is not inside itself either.
  for (const auto& c : std::vector<Case>{
           {"absolute", "{VICTIM}"},
           {"literal", "'" + victim.string() + "'"},
           {"climbing out",
            "{ROOT}/libraries/../../" + elsewhere.path().filename().string() + "/notes.txt"},
           {"beside the game folder", "{ROOT}-x/notes.txt"},
           {"the game folder itself", "{ROOT}"},
           {"relative to the working folder", "notes.txt"},
       }) {
    ProcessorRig rig;
    // Written anew for each case, so damage done by one case cannot hide in the next.
    test::write_file(victim, "the user's notes");
    rig.values["VICTIM"] = victim.string();
    rig.values["ROOT"] = rig.game_dir.path().string();
    rig.behaviour = [&](const platform::Command&) { return rig.writes("patched"); };
    Processor processor = rig.processor();
    // Added beside the rig's valid output, so one bad entry is enough to refuse the whole step.
    processor.outputs[c.output] = std::string(40, '0');
    auto result = run_processor(processor, rig.environment());
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().find("is not inside the game folder " + rig.game_dir.path().string()),
              std::string::npos)
        << c.name << ": " << result.error();
    EXPECT_TRUE(rig.commands.empty()) << c.name;
    EXPECT_EQ(test::read_file(victim), "the user's notes") << c.name;
  }
}

TEST(RunProcessor, AStartFailureOrAMissingMainClassFails) {
  ProcessorRig rig;
  // A failed start arrives as an exception; run_processor has to turn it into an error result with
  // the same text.
  rig.behaviour = [](const platform::Command&) -> ProcessorOutcome {
    throw platform::PlatformError("Failed to start /runtime/bin/java: No such file or directory");
  };
  EXPECT_NE(run_processor(rig.processor(), rig.environment()).error().find("Failed to start"),
            std::string::npos);

  // Only the main class lookup is replaced; starting would still throw. That the error speaks of
  // Main-Class shows the lookup comes before the start.
  auto environment = rig.environment();
  environment.main_class = [](const fs::path&) -> std::expected<std::string, std::string> {
    return std::unexpected("no Main-Class in binarypatcher-1.1.1.jar");
  };
  EXPECT_NE(run_processor(rig.processor(), environment).error().find("no Main-Class"),
            std::string::npos);
}

TEST(MainClassOfManifest, ReadsTheAttributeAcrossContinuationLines) {
  EXPECT_EQ(main_class_of_manifest(
                "Manifest-Version: 1.0\r\nMain-Class: net.minecraftforge.Tool\r\n\r\n"),
            "net.minecraftforge.Tool");
  // A manifest line that begins with a space continues the one before it. The break and that one
  // space are dropped, so "Cons" and "oleTool" join to "ConsoleTool". Both line endings, CRLF
  // above and LF here, are accepted.
  EXPECT_EQ(
      main_class_of_manifest(
          "Manifest-Version: 1.0\nMain-Class: net.minecraftforge.binarypatcher.Cons\n oleTool\n"),
      "net.minecraftforge.binarypatcher.ConsoleTool");
  EXPECT_EQ(main_class_of_manifest("Manifest-Version: 1.0\n"), std::nullopt);
}

// The check a launch makes of an installed Forge: which promised outputs are not there with
// their SHA-1s, without running or deleting anything.
TEST(ProcessorOutputs, AreNamedWhenMissingOrOfAnotherSha1) {
  ProcessorRig rig;
  auto environment = rig.environment();
  auto missing = outputs_not_in_place(rig.processor(), environment);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing, std::vector<fs::path>{rig.output});

  // A file with the wrong content is listed just like a missing one.
  test::write_file(rig.output, "corrupt");
  missing = outputs_not_in_place(rig.processor(), environment);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing, std::vector<fs::path>{rig.output});
  EXPECT_EQ(test::read_file(rig.output), "corrupt") << "the check deletes nothing";

  test::write_file(rig.output, "patched");
  missing = outputs_not_in_place(rig.processor(), environment);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_TRUE(missing->empty());
  EXPECT_TRUE(rig.commands.empty()) << "the check runs nothing";

  // An output outside the game folder cannot be told; a processor without outputs has none.
  rig.values["OUT"] = "/etc/passwd";
  // The environment made at the start sees the new path because it holds a pointer to the rig's
  // values. The answer is an error, not a list with that path in it.
  EXPECT_FALSE(outputs_not_in_place(rig.processor(), environment));
  Processor quiet = rig.processor();
  quiet.outputs.clear();
  missing = outputs_not_in_place(quiet, environment);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_TRUE(missing->empty());
}

}  // namespace
}  // namespace fernwick::game::loaders
