#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace fernwick::platform {

/// Where a child's output stream goes.
enum class Output { kPipe, kNull, kInherit };

/// A program to start. No shell is involved: `args` reach the program as they are, so text from
/// outside can never become a second command. Standard input is always /dev/null.
struct Command {
  /// A path, or a bare name looked up in PATH.
  std::string program;
  /// The arguments after the program name.
  std::vector<std::string> args;
  /// The child's working folder; the parent's when empty.
  std::optional<std::filesystem::path> working_dir;
  /// Variables set in the child on top of the parent's environment.
  std::vector<std::pair<std::string, std::string>> env;
  Output stdout_mode = Output::kPipe;
  Output stderr_mode = Output::kPipe;
  /// Starts the child as the leader of a process group of its own, so that it and everything it
  /// starts (a wrapper's Java child, for example) can be signalled together.
  bool own_process_group = false;

  /// `text` run by /bin/sh -c: only for a command line the user wrote as shell text.
  static Command shell(std::string text);
};

/// How a child ended.
struct ExitStatus {
  /// The exit code, or -1 when a signal ended the child.
  int code = -1;
  /// The signal that ended the child, 0 when it exited.
  int signal = 0;
  bool success() const { return signal == 0 && code == 0; }
};

/// A started child process. Its piped output streams are asio descriptors on the executor given
/// to spawn(), read with async_read_some or asio::async_read_until from a coroutine. A child
/// that is never waited for is reaped in the background when the Process is destroyed.
class Process {
 public:
  /// Starts `command`. Throws PlatformError("Failed to start {program}: {reason}") when the
  /// program cannot be found or executed.
  static Process spawn(const boost::asio::any_io_executor& executor, const Command& command);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();

  int pid() const;
  /// The read end of the child's standard output; only when it was piped.
  boost::asio::posix::stream_descriptor& stdout_pipe();
  /// The read end of the child's standard error; only when it was piped.
  boost::asio::posix::stream_descriptor& stderr_pipe();

  /// Suspends until the child ends, without holding a thread.
  boost::asio::awaitable<ExitStatus> wait();
  /// Blocks the calling thread until the child ends.
  ExitStatus wait_blocking();
  /// Ends the child at once (SIGKILL); does nothing once it has been reaped.
  void kill();
  /// Asks the child's process group to close (SIGTERM). Only for a child started with
  /// `own_process_group`; does nothing once the child has been reaped.
  void terminate_group();
  /// Ends the child's whole process group at once (SIGKILL), the children it left behind too.
  /// Only for a child started with `own_process_group`.
  void kill_group();

 private:
  struct State;
  explicit Process(std::unique_ptr<State> state);
  static ExitStatus reap(State& state);
  std::unique_ptr<State> state_;
};

/// What run_and_capture() collected.
struct CapturedOutput {
  ExitStatus status;
  std::string out;
  std::string err;
  /// The child was still running at the time limit and was killed.
  bool timed_out = false;
  /// The child wrote more than the byte limit on one stream and was killed.
  bool overflowed = false;
};

/// Starts `command` with both streams piped (its output modes are ignored), reads them to the
/// end and waits for the child. Blocking: call it from the blocking pool, not the runtime.
CapturedOutput run_and_capture(const Command& command);

/// As above, but a child whose output has not ended within `limit` is killed (SIGKILL) and
/// reaped; the answer then has `timed_out` set and holds what it wrote until then. A command
/// with `own_process_group` has its whole group killed, so nothing it started outlives it.
CapturedOutput run_and_capture(const Command& command, std::chrono::milliseconds limit);

/// As above, and a child that writes more than `byte_limit` bytes on either stream is killed
/// the same way at once; the answer then has `overflowed` set and holds at most `byte_limit`
/// bytes of each stream. For a program whose whole answer is known to be short.
CapturedOutput run_and_capture(const Command& command, std::chrono::milliseconds limit,
                               std::size_t byte_limit);

}  // namespace fernwick::platform
