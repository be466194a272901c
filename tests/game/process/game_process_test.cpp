/*
 * Runs real child processes, mostly a small Java program driven by a script file, and checks what
 * the launcher hears from them and how they end. fake_game writes the script and builds the
 * command, run starts it and blocks until the exit is known, and Heard collects what the hooks
 * report meanwhile. A test that must act on a live game passes a callback, which runs after the
 * start and before the wait. The fake game leaves a record file in its working folder, from which
 * the tests learn its process id and arguments.
 */
#include "game/process/game_process.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "game/process/line_splitter.h"
#include "support/files.h"

namespace fernwick::game::process {
namespace {

using namespace std::chrono_literals;

/// What a game's hooks heard.
struct Heard {
  // Every hook takes this lock, as hooks may run on the runtime's threads. The tests read the
  // fields without it, and only after run() has returned, so no hook may be called once the exit
  // has been delivered.
  std::mutex mutex;
  std::vector<std::string> lines;
  /// Each line as "out LINE" or "err LINE", by its stream.
  std::vector<std::string> by_stream;
  int loaded = 0;
  std::vector<std::uint16_t> ports;

  // The hooks capture this object by pointer, so it must outlive the process they are handed to.
  GameOutputHooks hooks() {
    return {[this](OutputStream stream, const std::string& line) {
              std::lock_guard lock(mutex);
              lines.push_back(line);
              by_stream.push_back((stream == OutputStream::kStderr ? "err " : "out ") + line);
            },
            [this] {
              std::lock_guard lock(mutex);
              ++loaded;
            },
            [this](std::uint16_t port) {
              std::lock_guard lock(mutex);
              ports.push_back(port);
            }};
  }
};

// The script reaches the game through its working folder, so the folder must exist for as long as
// the game runs. The token among the arguments is the same string that run() puts in the mask, and
// the two must stay equal for the masking check to mean anything.
platform::Command fake_game(const test::TempFolder& folder, const std::string& script,
                            std::string main_class = "fake.FakeGame") {
  test::write_file(folder / "fake-game-script.txt", script);
  platform::Command command;
  command.program = "java";
  command.args = {
      "-Xmx64m",         "-cp", FERNWICK_FAKE_GAME_JAR, std::move(main_class), "--accessToken",
      "secret-token-123"};
  command.working_dir = folder.path();
  return command;
}

/// The "key=value" lines the fake game recorded, once it has written them.
std::vector<std::string> record_of(const test::TempFolder& folder) {
  const auto path = folder / "fake-game-record.txt";
  // Waits up to 500 times 10 ms, which is five seconds. If the file never appears, the stream
  // fails to open and the result is empty.
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives -1 when no process id was recorded. Callers check for a positive number before they use
// it.
int recorded_pid(const std::vector<std::string>& record) {
  for (const auto& line : record) {
    if (line.starts_with("pid=")) return std::stoi(line.substr(4));
  }
  return -1;
}

/// Whether `pid` has ended (a zombie left for init counts) within two seconds: a signal is
/// delivered a moment after it was sent.
bool pid_gone(int pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    // The first three fields of the stat file are the process id, the name and the state. If the
    // process no longer exists the file cannot be opened, and the state stays empty.
    stat >> number >> name >> state;
    if (state.empty() || state == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The command, mask and hooks are taken by value so that they live in the coroutine's own frame
// across its suspensions.
asio::awaitable<GameExit> start_and_wait(platform::Command command, SecretMask mask,
                                         GameOutputHooks hooks,
                                         std::function<void(GameProcess&)> while_running) {
  auto game = GameProcess::start(co_await asio::this_coro::executor, std::move(command),
                                 std::move(mask), std::move(hooks));
  // No gtest macro here: the compiler cannot take them inside a coroutine.
  if (!game) throw std::runtime_error(game.error());
  // The callback holds up this coroutine until it returns, so the wait has not begun while it
  // polls for the record or asks for a stop. An empty function is skipped.
  if (while_running) while_running(**game);
  co_return co_await (*game)->wait();
}

GameExit run(Runtime& runtime, platform::Command command, Heard& heard,
             std::function<void(GameProcess&)> while_running = {}) {
  // Blocks the calling test until the game has ended, which keeps the references to its local
  // variables valid for the hooks and the callback.
  return runtime.block_on(start_and_wait(std::move(command), SecretMask({"secret-token-123"}),
                                         heard.hooks(), std::move(while_running)));
}

TEST(GameProcessTest, StreamsOutputAndReportsLoadedLanPortAndExit) {
  Runtime runtime(2);
  test::TempFolder folder;
  Heard heard;
  const auto exit = run(runtime,
                        fake_game(folder,
                                  "out [Render thread/INFO]: Setting user: Steve\n"
                                  "err session secret-token-123 echoed\n"
                                  "out [Server thread/INFO]: Started serving on 40123\n"
                                  "out [Server thread/INFO]: Stopping!\n"
                                  "exit 3\n"),
                        heard);
  // Code 3 would count as a crash by itself; the "Stopping!" line is what makes this exit a clean
  // one.
  EXPECT_EQ(exit.code, 3);
  EXPECT_FALSE(exit.crashed());  // the game said it stopped
  EXPECT_EQ(heard.loaded, 1);
  EXPECT_EQ(heard.ports, std::vector<std::uint16_t>{40123});
  // The mask changes only what the hooks hear. The record checked below shows that the game itself
  // was given the real token.
  EXPECT_NE(std::ranges::find(heard.lines, "session ******** echoed"), heard.lines.end());
  const auto record = record_of(folder);
  EXPECT_NE(std::ranges::find(record, "cwd=" + folder.path().string()), record.end());
  EXPECT_NE(std::ranges::find(record, "jvm=-Xmx64m"), record.end());
  EXPECT_NE(std::ranges::find(record, "arg=secret-token-123"), record.end());
}

// A game that writes to both streams in turn, each line once the launcher has taken the other
// stream's: the lines come in the order they arrived, each with its stream.
TEST(GameProcessTest, StandardErrorKeepsItsPlaceAmongTheStandardOutputLines) {
  Runtime runtime(2);
  test::TempFolder folder;
  Heard heard;
  std::string script;
  std::vector<std::string> written;
  for (int i = 0; i < 400; ++i) {
    const std::string line = (i % 3 == 0 ? "err line " : "out line ") + std::to_string(i);
    script += line + "\n";
    written.push_back(line);
  }
  run(runtime, fake_game(folder, script + "exit 0\n"), heard);
  std::vector<std::string> read;
  // Dropping the four characters of "out " or "err " leaves the text, and only the script's own
  // lines are kept. Anything else the JVM prints is ignored.
  for (const auto& line : heard.by_stream)
    if (line.substr(4).starts_with("line ")) read.push_back(line);
  EXPECT_EQ(read, written);
}

// Java fails before any code of the fake game runs, so the script is empty and the error text
// comes from the real launcher of the JVM.
TEST(GameProcessTest, AMissingMainClassIsARealJvmFailureWithItsLine) {
  Runtime runtime(2);
  test::TempFolder folder;
  Heard heard;
  const auto exit = run(runtime, fake_game(folder, "", "fake.NoSuchGame"), heard);
  EXPECT_TRUE(exit.crashed());
  ASSERT_FALSE(exit.error_lines.empty());
  EXPECT_NE(exit.error_lines[0].find("Could not find or load main class fake.NoSuchGame"),
            std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves open what Java prints after it.
  EXPECT_EQ(exit.crash_message().rfind("Игра не смогла запуститься (код выхода: 1):\n\n", 0), 0u);
}

TEST(GameProcessTest, StopEndsTheGameWithinTheGracePeriod) {
  Runtime runtime(2);
  test::TempFolder folder;
  Heard heard;
  int pid = -1;
  const auto started = std::chrono::steady_clock::now();
  const auto exit =
      run(runtime, fake_game(folder, "out waiting\nwait\n"), heard, [&](GameProcess& game) {
        // Waiting for the record first makes sure the game is really running when the stop is
        // requested.
        pid = recorded_pid(record_of(folder));
        game.request_stop();
      });
  // The time includes starting Java, so staying below the grace period shows that the game ended
  // on the request and not on a later kill.
  EXPECT_LT(std::chrono::steady_clock::now() - started, GameProcess::kStopGrace);
  // The game never printed that it was stopping, so an end by request still counts as a crash at
  // this level.
  EXPECT_TRUE(exit.crashed());
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(pid_gone(pid));
}

TEST(GameProcessTest, AWrapperThatIgnoresTheRequestIsKilledWithItsJavaChild) {
  Runtime runtime(2);
  test::TempFolder folder;
  Heard heard;
  auto game = fake_game(folder, "wait\n");
  // The wrapper ignores SIGTERM, and so does the Java it starts: only the kill ends them.
  std::string java_line = "java";
  // Single quotes make the shell pass each argument on unchanged, which holds as long as no
  // argument contains a single quote itself.
  for (const auto& arg : game.args) java_line += " '" + arg + "'";
  // A signal ignored by the shell stays ignored in the programs it starts. The sleep keeps the
  // shell alive even after Java has gone.
  game.args = {"-c", "trap '' TERM; " + java_line + "; sleep 600"};
  game.program = "sh";
  int pid = -1;
  run(runtime, game, heard, [&](GameProcess& running) {
    // This is the id of Java, not of the shell, so its end shows that the kill reached the child
    // as well.
    pid = recorded_pid(record_of(folder));
    running.request_stop(300ms);
  });
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(pid_gone(pid));
}

// A process that left the game's group and keeps its output open does not hold the game's end:
// the output is drained briefly, then its readers are closed.
TEST(GameProcessTest, TheGameEndsWhenItsProcessEndsEvenIfAChildKeepsItsOutputOpen) {
  Runtime runtime(2);
  test::TempFolder folder;
  Heard heard;
  const auto pid_file = folder / "child.pid";
  // setsid moves the child to a session and group of its own, out of reach of a signal to the
  // game's group. exec lets the sleep take over the shell's process id, so the number in the file
  // is the one to kill later.
  auto command =
      platform::Command::shell("echo before; setsid sh -c 'echo $$ > \"" + pid_file.string() +
                               "\"; exec sleep 30' & sleep 0.2; echo after; exit 4");
  const auto started = std::chrono::steady_clock::now();
  const auto exit = run(runtime, command, heard);
  const auto took = std::chrono::steady_clock::now() - started;
  const int child = std::atoi(test::read_file(pid_file).c_str());
  // The test must end the child itself. The check matters because an unreadable number gives 0,
  // and kill with 0 would signal the test's own process group.
  if (child > 0) ::kill(child, SIGKILL);
  EXPECT_LT(took, 10s);
  EXPECT_EQ(exit.code, 4);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"before", "after"}));
}

TEST(GameProcessTest, AVeryLongLineArrivesInPieces) {
  Runtime runtime(2);
  Heard heard;
  auto command = platform::Command::shell("head -c 200000 /dev/zero | tr '\\0' x; echo; echo end");
  const auto exit = run(runtime, command, heard);
  EXPECT_EQ(exit.code, 0);
  // 200000 characters make three full pieces of 65536 and a fourth of 3392, and "end" is the fifth
  // line. This check is fatal because the ones below index into the list.
  ASSERT_EQ(heard.lines.size(), 5u);
  EXPECT_EQ(heard.lines[0].size(), LineSplitter::kMaxLine);
  EXPECT_EQ(heard.lines[3].size(), 200000 - 3 * LineSplitter::kMaxLine);
  EXPECT_EQ(heard.lines[4], "end");
}

TEST(GameProcessTest, AStartFailureNamesWhatWasMissing) {
  Runtime runtime(1);
  test::TempFolder folder;
  test::write_file(folder / "a-file", "");
  struct Case {
    const char* label;
    std::string program;
    std::filesystem::path working_dir;
    std::string text;
  };
  // Only a missing program brings the advice about the Java file. When the working folder is at
  // fault, the text names the folder, so the player is not sent to look at Java.
  const Case cases[] = {
      {"no Java", "/nonexistent/bin/java", folder.path(),
       "An error occurred while launching the game: the Java executable could not be found, "
       "please verify that your Java file exists Failed to start /nonexistent/bin/java: No such "
       "file or directory"},
      // An installation folder deleted by hand: Java is there, the folder is not.
      {"no game folder", "java", folder / "gone",
       "An error occurred while launching the game Failed to start java: the working folder " +
           (folder / "gone").string() + " cannot be entered: No such file or directory"},
      {"a file for a folder", "java", folder / "a-file",
       "An error occurred while launching the game Failed to start java: the working folder " +
           (folder / "a-file").string() + " cannot be entered: Not a directory"},
  };
  for (const auto& c : cases) {
    platform::Command command;
    command.program = c.program;
    command.args = {"-version"};
    command.working_dir = c.working_dir;
    // The failure comes back from start itself, so no coroutine, mask or hooks are needed.
    const auto game = GameProcess::start(runtime.executor(), command, {}, {});
    ASSERT_FALSE(game.has_value()) << c.label;
    EXPECT_EQ(game.error(), c.text) << c.label;
  }
}

}  // namespace
}  // namespace fernwick::game::process
