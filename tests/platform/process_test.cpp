#include "platform/process.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "platform/own_environment.h"
#include "platform/platform_error.h"
#include "support/files.h"

namespace fernwick::platform {
namespace {

Command program(std::string name, std::vector<std::string> args) {
  Command command;
  command.program = std::move(name);
  command.args = std::move(args);
  return command;
}

TEST(RunAndCaptureTest, CollectsBothStreamsAndTheExitStatus) {
  struct Case {
    const char* label;
    Command command;
    std::string out;
    std::string err;
    int code;
    int signal;
  };
  Command with_env = program("sh", {"-c", "printf %s \"$FW_PROBE\""});
  with_env.env = {{"FW_PROBE", "from parent"}};
  Command in_root = program("pwd", {});
  in_root.working_dir = "/";
  const Case cases[] = {
      {"shell text", Command::shell("printf out; printf err >&2; exit 3"), "out", "err", 3, 0},
      {"arguments reach the program untouched", program("printf", {"%s|", "$(echo hi);", "*"}),
       "$(echo hi);|*|", "", 0, 0},
      {"environment override", with_env, "from parent", "", 0, 0},
      {"working folder", in_root, "/\n", "", 0, 0},
      {"ended by a signal", Command::shell("kill -9 $$"), "", "", -1, 9},
  };
  for (const auto& c : cases) {
    const auto captured = run_and_capture(c.command);
    EXPECT_EQ(captured.out, c.out) << c.label;
    EXPECT_EQ(captured.err, c.err) << c.label;
    EXPECT_EQ(captured.status.code, c.code) << c.label;
    EXPECT_EQ(captured.status.signal, c.signal) << c.label;
  }
}

// What the launcher sets for its own libraries reaches none of its children; a value the user
// set before is theirs and is passed on.
TEST(RunAndCaptureTest, WhatTheLauncherSetsForItselfReachesNoChild) {
  ::setenv("FW_USERS_PROBE", "the user's", 1);
  set_for_this_process("FW_OWN_PROBE", "the launcher's");
  set_for_this_process("FW_USERS_PROBE", "the launcher's");
  EXPECT_STREQ(std::getenv("FW_OWN_PROBE"), "the launcher's");
  const auto captured = run_and_capture(
      Command::shell("printf '%s|%s' \"${FW_OWN_PROBE-unset}\" \"$FW_USERS_PROBE\""));
  EXPECT_EQ(captured.out, "unset|the user's");
  EXPECT_EQ(take_from_environment("FW_USERS_PROBE"), "the user's");
  EXPECT_EQ(std::getenv("FW_USERS_PROBE"), nullptr);
  EXPECT_EQ(take_from_environment("FW_USERS_PROBE"), std::nullopt);
}

// A child gets standard input, output and error only: a socket or file of the launcher that it
// kept open (the page's connections, when the game is the child) would outlive the launcher's
// own end of it, and the page would wait on a connection nobody reads.
TEST(RunAndCaptureTest, TheChildInheritsNoOtherDescriptorOfTheLauncher) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // without O_CLOEXEC, as sockets an accept hands out are
  const auto captured = run_and_capture(Command::shell("ls /proc/self/fd"));
  ::close(ends[0]);
  ::close(ends[1]);
  // ls itself opens one descriptor to read the folder.
  EXPECT_EQ(captured.out, "0\n1\n2\n3\n");
  EXPECT_EQ(captured.status.code, 0);
}

TEST(RunAndCaptureTest, LargeOutputOnBothStreamsDoesNotStall) {
  // More than a pipe buffer on each stream: reading one to the end first would hang.
  const auto captured = run_and_capture(
      Command::shell("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; exit 0"));
  EXPECT_EQ(captured.out.size(), 300000u);
  EXPECT_EQ(captured.err.size(), 300000u);
  EXPECT_TRUE(captured.status.success());
}

TEST(RunAndCaptureTest, TimeLimitKillsAHangingChildAndKeepsItsEarlyOutput) {
  // The grandchild `sleep` keeps the pipes open after the shell is killed: the capture must
  // not wait for it.
  const auto started = std::chrono::steady_clock::now();
  const auto captured =
      run_and_capture(Command::shell("printf early >&2; sleep 30; printf late >&2"),
                      std::chrono::milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(captured.timed_out);
  EXPECT_EQ(captured.err, "early");
  EXPECT_EQ(captured.status.signal, 9);

  const auto quick = run_and_capture(Command::shell("printf done"), std::chrono::seconds(10));
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.out, "done");
  EXPECT_TRUE(quick.status.success());
}

TEST(RunAndCaptureTest, MissingProgramIsAStartFailure) {
  try {
    run_and_capture(program("fw-no-such-program", {}));
    FAIL() << "expected a failure";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Failed to start fw-no-such-program: No such file or directory");
  }
}

// The system reads a text up to its first NUL: "/bin/sh\0/x" would start /bin/sh.
TEST(RunAndCaptureTest, ACommandHoldingANulIsNeverStarted) {
  using namespace std::string_literals;
  test::TempFolder temp;
  const auto marker = temp / "started";
  const std::string touch = "touch " + marker.string();
  struct Case {
    const char* where;
    Command command;
  };
  Command in_program = program("/bin/sh\0/x"s, {"-c", touch});
  Command in_argument = program("/bin/sh", {"-c", touch + "\0; rm -rf /x"s});
  Command in_environment = program("/bin/sh", {"-c", touch});
  in_environment.env = {{"FW_VALUE", "a\0b"s}};
  Command in_folder = program("/bin/sh", {"-c", touch});
  in_folder.working_dir = std::filesystem::path("/tmp\0/x"s);
  for (const auto& [where, command] : {Case{"program", in_program}, Case{"argument", in_argument},
                                       Case{"environment", in_environment},
                                       Case{"folder", in_folder}}) {
    SCOPED_TRACE(where);
    try {
      run_and_capture(command);
      ADD_FAILURE() << "expected a failure";
    } catch (const SpawnError& e) {
      EXPECT_EQ(e.cause(), SpawnError::Cause::kProgram);
      EXPECT_THAT(e.what(), ::testing::EndsWith(": its command holds a NUL byte"));
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
}

TEST(ProcessTest, OutputIsReadAndExitAwaitedFromACoroutine) {
  Runtime runtime(2);
  auto task = [&]() -> asio::awaitable<std::pair<std::string, ExitStatus>> {
    auto child = Process::spawn(co_await asio::this_coro::executor,
                                Command::shell("echo first; echo second; exit 7"));
    std::string out;
    auto [error, n] = co_await asio::async_read(child.stdout_pipe(), asio::dynamic_buffer(out),
                                                asio::as_tuple(asio::use_awaitable));
    (void)n;
    EXPECT_EQ(error, asio::error::eof);
    const auto status = co_await child.wait();
    co_return std::pair{out, status};
  };
  const auto [out, status] = runtime.block_on(task());
  EXPECT_EQ(out, "first\nsecond\n");
  EXPECT_EQ(status.code, 7);
}

TEST(ProcessTest, KillEndsALongRunningChild) {
  Runtime runtime(1);
  auto task = [&]() -> asio::awaitable<ExitStatus> {
    Command command = program("sleep", {"600"});
    command.stdout_mode = Output::kNull;
    command.stderr_mode = Output::kNull;
    auto child = Process::spawn(co_await asio::this_coro::executor, command);
    child.kill();
    const auto status = co_await child.wait();
    child.kill();  // after the reap: must not signal anything
    co_return status;
  };
  const auto status = runtime.block_on(task());
  EXPECT_EQ(status.signal, 9);
  EXPECT_FALSE(status.success());
}

/// Whether `pid` has ended (or is a zombie left for init) within two seconds.
bool gone_soon(int pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    stat >> number >> name >> state;
    if (state.empty() || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

/// Starts `script` as a group leader that prints the pid of a child it started; then ends the
/// group the way `stop` says and answers that pid with the leader's exit.
asio::awaitable<std::pair<int, ExitStatus>> leader_with_child(std::string script,
                                                              bool terminate_first) {
  Command command = Command::shell(std::move(script));
  command.own_process_group = true;
  command.stderr_mode = Output::kNull;
  auto child = Process::spawn(co_await asio::this_coro::executor, command);
  asio::streambuf line;
  co_await asio::async_read_until(child.stdout_pipe(), line, '\n', asio::use_awaitable);
  std::istream in(&line);
  int grandchild = 0;
  in >> grandchild;
  if (terminate_first) child.terminate_group();
  const auto status = co_await child.wait();
  child.kill_group();
  co_return std::pair{grandchild, status};
}

TEST(ProcessTest, GroupSignalsReachTheChildrenOfTheLeader) {
  // SIGTERM to the group ends the leader and the child it waits for.
  Runtime runtime(2);
  const auto [grandchild, status] =
      runtime.block_on(leader_with_child("sleep 600 & echo $!; wait", true));
  EXPECT_EQ(status.signal, SIGTERM);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(gone_soon(grandchild)) << "the leader's child outlived the group signal";
}

TEST(ProcessTest, KillGroupEndsMembersTheLeaderLeftBehind) {
  // The leader exits at once; kill_group after its reap still ends the child it left running.
  Runtime runtime(2);
  const auto [grandchild, status] =
      runtime.block_on(leader_with_child("sleep 600 >/dev/null 2>&1 & echo $!", false));
  EXPECT_EQ(status.code, 0);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(gone_soon(grandchild));
}

TEST(ProcessTest, AChildSeesOnlyItsThreeStandardStreams) {
  // Descriptors the launcher holds without close-on-exec (libraries open sockets and files that
  // way) must not reach a child: a listening socket kept by a game outlives the launcher.
  std::vector<int> leaky;
  leaky.push_back(::open("/dev/null", O_RDONLY));
  leaky.push_back(::socket(AF_INET, SOCK_STREAM, 0));
  leaky.push_back(::dup(leaky.front()));
  for (const int fd : leaky) ASSERT_GE(fd, 3);
  // `ls` lists the descriptors of its own process: the three streams and the folder it reads.
  const std::string only_standard = "0\n1\n2\n3\n";
  const Command list = program("ls", {"/proc/self/fd"});
  EXPECT_EQ(run_and_capture(list).out, only_standard);
  Runtime runtime(2);
  const auto spawned = runtime.block_on([&list]() -> asio::awaitable<std::string> {
    auto child = Process::spawn(co_await asio::this_coro::executor, list);
    std::string out;
    auto buffer = asio::dynamic_buffer(out);
    co_await asio::async_read(child.stdout_pipe(), buffer, asio::as_tuple(asio::use_awaitable));
    co_await child.wait();
    co_return out;
  }());
  EXPECT_EQ(spawned, only_standard);
  for (const int fd : leaky) ::close(fd);
}

}  // namespace
}  // namespace fernwick::platform
