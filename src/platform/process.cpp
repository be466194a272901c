#include "platform/process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "platform/child_spawn.h"

namespace fernwick::platform {

namespace asio = boost::asio;

struct Process::State {
  int pid = -1;
  /// A descriptor naming exactly this child, so that kill() can never hit a reused pid; -1
  /// on kernels without pidfd_open.
  int pidfd = -1;
  std::optional<asio::posix::stream_descriptor> out;
  std::optional<asio::posix::stream_descriptor> err;
  std::optional<asio::posix::stream_descriptor> exit_watch;
  std::mutex mutex;
  bool reaped = false;
  bool group_leader = false;
  ExitStatus status;
};

namespace {

int open_pidfd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

Command Command::shell(std::string text) {
  Command command;
  command.program = "/bin/sh";
  command.args = {"-c", std::move(text)};
  return command;
}

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;

Process::~Process() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->reaped) return;
  int raw = 0;
  if (::waitpid(state_->pid, &raw, WNOHANG) == 0) {
    // Still running: reap it later so it never lingers as a zombie.
    std::thread([pid = state_->pid] { ::waitpid(pid, nullptr, 0); }).detach();
  }
}

Process Process::spawn(const asio::any_io_executor& executor, const Command& command) {
  const auto child = detail::spawn_child(command, false);
  auto state = std::make_unique<State>();
  state->pid = child.pid;
  state->group_leader = command.own_process_group;
  if (child.out >= 0) state->out.emplace(executor, child.out);
  if (child.err >= 0) state->err.emplace(executor, child.err);
  state->pidfd = open_pidfd(child.pid);
  if (state->pidfd >= 0) state->exit_watch.emplace(executor, state->pidfd);
  return Process(std::move(state));
}

int Process::pid() const { return state_->pid; }

asio::posix::stream_descriptor& Process::stdout_pipe() { return state_->out.value(); }

asio::posix::stream_descriptor& Process::stderr_pipe() { return state_->err.value(); }

asio::awaitable<ExitStatus> Process::wait() {
  State& state = *state_;
  if (state.exit_watch) {
    // A pidfd turns readable when the child ends; waitpid then returns at once.
    co_await state.exit_watch->async_wait(asio::posix::stream_descriptor::wait_read,
                                          asio::use_awaitable);
    co_return reap(state);
  }
  co_return co_await run_blocking("process wait", [&state] { return reap(state); });
}

ExitStatus Process::wait_blocking() { return reap(*state_); }

void Process::kill() {
  std::lock_guard lock(state_->mutex);
  if (state_->reaped) return;
  if (state_->pidfd >= 0) {
    ::syscall(SYS_pidfd_send_signal, state_->pidfd, SIGKILL, nullptr, 0);
  } else {
    ::kill(state_->pid, SIGKILL);
  }
}

void Process::terminate_group() {
  std::lock_guard lock(state_->mutex);
  // Until the leader is reaped its pid, and so the group id, cannot be reused.
  if (state_->reaped || !state_->group_leader) return;
  ::kill(-state_->pid, SIGTERM);
}

void Process::kill_group() {
  std::lock_guard lock(state_->mutex);
  if (!state_->group_leader) return;
  // Also after the leader was reaped: members it left behind keep the group id alive, and the
  // kernel hands the number out again only once every member has gone.
  ::kill(-state_->pid, SIGKILL);
}

ExitStatus Process::reap(State& state) {
  {
    std::lock_guard lock(state.mutex);
    if (state.reaped) return state.status;
  }
  // Not under the lock: kill() must stay possible while a waiter blocks here.
  int raw = 0;
  int reaped = -1;
  do {
    reaped = ::waitpid(state.pid, &raw, 0);
  } while (reaped < 0 && errno == EINTR);
  std::lock_guard lock(state.mutex);
  if (reaped == state.pid) {
    state.status = detail::decode_wait_status(raw);
    state.reaped = true;
  }
  return state.status;
}

namespace {

enum class Drained { kMore, kEnded, kPastLimit };

/// Reads whatever `fd` has into `into`, which is to hold at most `limit` bytes.
Drained drain(int fd, std::string& into, std::size_t limit) {
  std::array<char, 16384> buffer;
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  if (n > 0) {
    const auto read = static_cast<std::size_t>(n);
    const std::size_t room = limit - into.size();
    into.append(buffer.data(), std::min(read, room));
    return read > room ? Drained::kPastLimit : Drained::kMore;
  }
  return n < 0 && errno == EINTR ? Drained::kMore : Drained::kEnded;
}

/// Ends the child at once, with its whole group when it leads one. Before the child is reaped
/// its pid, and so the group id, cannot have been handed out again.
void kill_child(const Command& command, int pid) {
  ::kill(command.own_process_group ? -pid : pid, SIGKILL);
}

}  // namespace

namespace {

CapturedOutput capture_until(const Command& command,
                             std::optional<std::chrono::steady_clock::time_point> deadline,
                             std::size_t byte_limit) {
  const auto child = detail::spawn_child(command, true);
  CapturedOutput captured;
  std::array<pollfd, 2> fds{pollfd{child.out, POLLIN, 0}, pollfd{child.err, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&captured.out, &captured.err};
  int open_streams = 2;
  while (open_streams > 0 && !captured.overflowed) {
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill_child(command, child.pid);
        captured.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(left.count());
    }
    if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size() && !captured.overflowed; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const Drained drained = drain(fds[i].fd, *sinks[i], byte_limit);
      if (drained == Drained::kPastLimit) {
        kill_child(command, child.pid);
        captured.overflowed = true;
      } else if (drained == Drained::kEnded) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (const auto& entry : fds) {
    if (entry.fd >= 0) ::close(entry.fd);
  }
  int raw = 0;
  while (::waitpid(child.pid, &raw, 0) < 0 && errno == EINTR) {
  }
  captured.status = detail::decode_wait_status(raw);
  return captured;
}

}  // namespace

CapturedOutput run_and_capture(const Command& command) {
  return capture_until(command, std::nullopt, std::string().max_size());
}

CapturedOutput run_and_capture(const Command& command, std::chrono::milliseconds limit) {
  return capture_until(command, std::chrono::steady_clock::now() + limit,
                       std::string().max_size());
}

CapturedOutput run_and_capture(const Command& command, std::chrono::milliseconds limit,
                               std::size_t byte_limit) {
  return capture_until(command, std::chrono::steady_clock::now() + limit, byte_limit);
}

}  // namespace fernwick::platform
