/*
 * Checks how clues to a crash are drawn from what a game prints, first from single lines and then
 * over whole runs. reads_as_exception and crash_cause_in judge a line on its own and
 * independently, so a line may name a cause without reading as an exception, or the reverse. The
 * run tests feed lines in printed order to a fresh CrashClues, numbered from 1, and only then ask
 * for cause() and exception(). Those two answers are kept apart: a later line can change the cause
 * while the exception stays where it first began.
 */
#include "game/process/crash_clues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::game::process {
namespace {

// Both functions see every row, so a change that widens one of the patterns shows up in the rows
// that must stay negative, such as stack frames, logger records and a bare "Exception: boom"
// without a package.
TEST(CrashCluesTest, LinesReadAsExceptionsAndNameTheirCause) {
  struct Case {
    const char* line;
    bool exception;
    // No value means the line names no cause. A cause with an empty second part means the kind is
    // known but the line gives no detail, as with "java.lang.UnsupportedClassVersionError: Main".
    std::optional<CrashCause> cause;
  };
  // For a Java that is too old, the detail is the Java release the class needs, worked out as its
  // class file version minus 44: 65.0 gives "21", 52.0 gives "8" and 51.0 gives "7". The 61.0 in
  // the longer message belongs to the running Java and must not be picked up. Class names printed
  // with slashes come back with dots, so org/lwjgl/glfw/GLFW and org.lwjgl.glfw.GLFW give equal
  // causes.
  const Case cases[] = {
      {"Exception in thread \"main\" java.nio.file.InvalidPathException: Malformed input or input "
       "contains unmappable characters: /home/player/.fernwick/installations/?-?/natives",
       true, CrashCause{"invalidPath", "/home/player/.fernwick/installations/?-?/natives"}},
      {"java.lang.OutOfMemoryError: Java heap space", true,
       CrashCause{"outOfMemory", "Java heap space"}},
      {"Caused by: java.lang.ClassNotFoundException: net.minecraft.client.main.Main", true,
       CrashCause{"missingClass", "net.minecraft.client.main.Main"}},
      {"\tCaused by: java.lang.NoClassDefFoundError: org/lwjgl/glfw/GLFW", true,
       CrashCause{"missingClass", "org.lwjgl.glfw.GLFW"}},
      {"Error: Could not find or load main class net.fabricmc.loader.impl.launch.knot.KnotClient",
       false, CrashCause{"missingClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"}},
      {"Exception in thread \"main\" java.lang.UnsupportedClassVersionError: "
       "net/minecraft/client/main/Main has been compiled by a more recent version of the Java "
       "Runtime (class file version 65.0), this version of the Java Runtime only recognizes class "
       "file versions up to 61.0",
       true, CrashCause{"javaTooOld", "21"}},
      {"java.lang.UnsupportedClassVersionError: Main", true, CrashCause{"javaTooOld", ""}},
      {"Exception in thread \"main\" java.lang.UnsupportedClassVersionError: "
       "net/minecraft/client/main/Main : Unsupported major.minor version 52.0",
       true, CrashCause{"javaTooOld", "8"}},
      {"java.lang.UnsupportedClassVersionError: a/B : Unsupported major.minor version 51.0", true,
       CrashCause{"javaTooOld", "7"}},
      {"java.lang.UnsupportedClassVersionError: a/B : Unsupported major.minor version x", true,
       CrashCause{"javaTooOld", ""}},
      {"Could not reserve enough space for 8388608KB object heap", false,
       CrashCause{"heapTooLarge", ""}},
      // A heap size the JVM cannot read: less memory would not help.
      {"Invalid initial heap size: -Xms2GB", false, std::nullopt},
      {"Invalid maximum heap size: -Xmx4GB", false, std::nullopt},
      // What a 32-bit JVM adds after "Invalid initial heap size: -Xms4096m".
      {"The specified size exceeds the maximum representable size.", false,
       CrashCause{"heapTooLarge", ""}},
      // -Xmx of the player's Java arguments below the launcher's -Xms.
      {"Initial heap size set to a larger value than the maximum heap size", false,
       CrashCause{"heapTooLarge", ""}},
      {"net.minecraftforge.fml.LoaderExceptionModCrash: Caught exception from Better PvP "
       "(xaerobetterpvp)",
       false, std::nullopt},
      {"Exception in thread \"Render thread\" java.lang.RuntimeException: boom", true,
       std::nullopt},
      {"java.lang.IllegalStateException", true, std::nullopt},
      {"  net.example.mod.ModLoadingError: bad mod", true, std::nullopt},
      {"[12:00:01] [main/INFO]: Loading Minecraft 1.21.1 with Fabric Loader 0.16.9", false,
       std::nullopt},
      {"[Render thread/ERROR]: Failed to load a texture", false, std::nullopt},
      {"\tat net.minecraft.client.main.Main.main(Main.java:12)", false, std::nullopt},
      {"Exception: boom", false, std::nullopt},
      {"java.lang.Errors: not one", false, std::nullopt},
      {"java.lang.runtimeException: lower case", false, std::nullopt},
      {"Exception in thread \"main\"", false, std::nullopt},
      {"", false, std::nullopt},
  };
  // Both checks are non-fatal, so one broken row does not hide the rest, and the line itself is
  // printed to tell the rows apart.
  for (const auto& c : cases) {
    EXPECT_EQ(reads_as_exception(c.line), c.exception) << c.line;
    EXPECT_EQ(crash_cause_in(c.line), c.cause) << c.line;
  }
}

// The order matters because one run can print several causes. A missing class ranks below the
// other kinds compared with it here, since it may come from a harmless probe.
TEST(CrashCluesTest, APathOrAJavaTooOldOutranksAClassAModProbedFor) {
  const CrashCause path{"invalidPath", "/x"};
  const CrashCause java{"javaTooOld", "21"};
  const CrashCause memory{"outOfMemory", ""};
  const CrashCause missing{"missingClass", "a.B"};
  EXPECT_TRUE(outranks(path, missing));
  EXPECT_TRUE(outranks(java, memory));
  EXPECT_TRUE(outranks(memory, missing));
  EXPECT_FALSE(outranks(missing, path));
  // Two causes of one kind do not outrank each other even when their details differ, so rank alone
  // cannot choose between two missing classes.
  EXPECT_FALSE(outranks(missing, CrashCause{"missingClass", "c.D"}));
}

// A missing class names the cause only when no other exception began after it: a mod that
// probed for an optional class and went on is not why the game ended.
TEST(CrashCluesTest, AMissingClassIsTheCauseOnlyOfTheExceptionTheRunLastPrinted) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<CrashCause> cause;
    // Counted from 1. It is where the first exception of the run began, which need not be the line
    // that supplied the cause.
    std::uint64_t exception_line;
  };
  const CrashCause glfw{"missingClass", "org.lwjgl.glfw.GLFW"};
  const Case cases[] = {
      {"a probe, then another crash",
       {"[main/WARN]: Optional dependency missing:", "java.lang.ClassNotFoundException: opt.Api",
        "\tat java.base/java.net.URLClassLoader.findClass(URLClassLoader.java:445)",
        "[Render thread/INFO]: Loaded 1234 recipes",
        "Exception in thread \"Render thread\" java.lang.IllegalStateException: boom"},
       std::nullopt,
       2},
      {"a probe on a log line, then another crash",
       {"[main/WARN]: Could not load opt.Api: java.lang.ClassNotFoundException: opt.Api",
        "java.lang.RuntimeException: Could not execute entrypoint stage 'client'"},
       std::nullopt,
       2},
      {"the crash's own cause is a missing class",
       {"java.lang.RuntimeException: Could not execute entrypoint stage 'client'",
        "\tat "
        "net.fabricmc.loader.impl.FabricLoaderImpl.invokeEntrypoints(FabricLoaderImpl.java:403)",
        "Caused by: java.lang.NoClassDefFoundError: org/lwjgl/glfw/GLFW",
        "Caused by: java.lang.ClassNotFoundException: org.lwjgl.glfw.GLFW"},
       glfw,
       1},
      {"a probe, then a crash for a missing class of its own",
       {"java.lang.ClassNotFoundException: opt.Api",
        "Exception in thread \"main\" java.lang.NoClassDefFoundError: org/lwjgl/glfw/GLFW"},
       glfw,
       1},
      {"the Java launcher's main class",
       {"Error: Could not find or load main class net.minecraft.client.main.Main",
        "Caused by: java.lang.ClassNotFoundException: net.minecraft.client.main.Main"},
       CrashCause{"missingClass", "net.minecraft.client.main.Main"},
       2},
      {"a probe, then memory run out",
       {"java.lang.ClassNotFoundException: opt.Api",
        "Exception in thread \"Render thread\" java.lang.OutOfMemoryError: Java heap space",
        "java.lang.IllegalStateException: after"},
       CrashCause{"outOfMemory", "Java heap space"},
       1},
  };
  // CrashClues gathers state from each line it is given, so every row needs its own.
  for (const auto& c : cases) {
    CrashClues clues;
    std::uint64_t number = 0;
    for (const auto& line : c.lines) clues.add(line, ++number);
    EXPECT_EQ(clues.cause(), c.cause) << c.name;
    // Fatal, because the next check reads through the optional. A failure here ends the test and
    // leaves the later rows unchecked.
    ASSERT_TRUE(clues.exception()) << c.name;
    EXPECT_EQ(clues.exception()->line, c.exception_line) << c.name;
  }
}

// A "<package>.<Name>: <message>" line heads a throwable whatever its name ends in when a
// "Caused by:" follows its stack: the exception began there, and a class probed for before it is
// not its cause.
TEST(CrashCluesTest, ALineThatACausedByFollowsHeadsAThrowable) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // No value means the run must end with no exception found at all, not even one without a
    // cause.
    std::optional<std::uint64_t> exception_line;
    std::optional<CrashCause> cause;
  };
  // Taken alone, this line does not read as an exception, as the first test's table shows. Only
  // the lines after it can make it one.
  const std::string mod_crash =
      "net.minecraftforge.fml.LoaderExceptionModCrash: Caught exception from Better PvP "
      "(xaerobetterpvp)";
  const std::string frame = "\tat xaero.pvp.BetterPVP.<init>(BetterPVP.java:62) ~[pvp.jar:?]";
  const Case cases[] = {
      {"Forge's mod crash",
       {"[main/INFO]: Loading", mod_crash, frame, "\tat a.B.c(B.java:1)",
        "Caused by: java.lang.NullPointerException: boom", frame, "\t... 10 more"},
       2,
       std::nullopt},
      {"its cause at once", {mod_crash, "Caused by: a.b.Weird: boom"}, 1, std::nullopt},
      {"its cause a missing class",
       {mod_crash, frame, "Caused by: java.lang.NoClassDefFoundError: x/Y"},
       1,
       CrashCause{"missingClass", "x.Y"}},
      {"a probe before it",
       {"java.lang.ClassNotFoundException: opt.Api", "[main/INFO]: going on", mod_crash, frame,
        "Caused by: java.lang.IllegalStateException: boom"},
       1,
       std::nullopt},
      {"no Caused by after its stack",
       {mod_crash, frame, "[main/INFO]: Loaded", "Caused by: java.lang.IllegalStateException: x"},
       4,
       std::nullopt},
      {"a log line of that shape",
       {"net.example.Mod: ready", "[main/INFO]: done"},
       std::nullopt,
       std::nullopt},
      {"a stack line of its own ends",
       {mod_crash, "\t... 3 more trees", "Caused by: a.b.C: x"},
       std::nullopt,
       std::nullopt},
      {"a header after the first exception",
       {"java.lang.IllegalStateException: first", mod_crash, "Caused by: a.b.C: x"},
       1,
       std::nullopt},
  };
  for (const auto& c : cases) {
    CrashClues clues;
    std::uint64_t number = 0;
    for (const auto& line : c.lines) clues.add(line, ++number);
    EXPECT_EQ(clues.cause(), c.cause) << c.name;
    // Rows that expect no exception must leave the loop here, before the optional is read.
    if (!c.exception_line) {
      EXPECT_FALSE(clues.exception()) << c.name;
      continue;
    }
    ASSERT_TRUE(clues.exception()) << c.name;
    EXPECT_EQ(clues.exception()->line, *c.exception_line) << c.name;
    // The text is the whole line as it was fed. The index comes from the expected number, less one
    // because lines count from 1, so it stays in range even when the reported line is wrong.
    EXPECT_EQ(clues.exception()->text, c.lines[*c.exception_line - 1]) << c.name;
  }
}

}  // namespace
}  // namespace fernwick::game::process
