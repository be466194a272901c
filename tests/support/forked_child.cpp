/*
 * Runs a job in a forked process and carries its answer back through a pipe. The child writes the
 * answer and a closing mark, closes its end and sleeps; the parent reads up to end of file, and
 * the mark tells a whole answer from a child that died. How the child ended is collected once, in
 * `reap`, and kept.
 */
#include "support/forked_child.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace fernwick::test {

namespace {

// Ends a whole answer: a child whose end of the pipe closes without it ended before answering.
constexpr char kEndOfAnswer = '\n';

}  // namespace

ForkedChild::ForkedChild(const std::function<std::string()>& job) {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::string answer;
    try {
      answer = job() + kEndOfAnswer;
    } catch (...) {
      // The child's copy of the test must not unwind into the test's own frames.
      ::_exit(6);
    }
    std::size_t written = 0;
    // A write may take only part of a long answer, so the loop goes on from the first byte not yet
    // sent.
    while (written < answer.size()) {
      const ssize_t now = ::write(pipe_ends[1], answer.data() + written, answer.size() - written);
      if (now <= 0) ::_exit(4);
      written += static_cast<std::size_t>(now);
    }
    ::close(pipe_ends[1]);
    for (;;) ::pause();
  }
  ::close(pipe_ends[1]);
  // The parent's own copy of the write end is closed by now; were it open, `answer` would never
  // see end of file.
  from_child_ = pipe_ends[0];
}

ForkedChild::~ForkedChild() {
  // `state()` may collect the child here. Once collected, its pid can belong to another process,
  // so it must not be signalled.
  if (state() == "running") {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(from_child_);
}

std::optional<std::string> ForkedChild::answer(std::optional<std::chrono::milliseconds> limit) {
  const auto give_up =
      std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  std::string answer;
  for (;;) {
    int wait_ms = -1;
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      // With a limit of 500 ms and 200 ms gone, poll waits at most 300 ms. A limit of 0 gives
      // nothing at once, even if the answer is ready.
      if (left.count() <= 0) return std::nullopt;
      wait_ms = static_cast<int>(left.count());
    }
    pollfd ready{from_child_, POLLIN, 0};
    // A timeout or an interrupting signal leads back to the top, where the time left is worked out
    // anew.
    if (::poll(&ready, 1, wait_ms) <= 0) continue;
    std::array<char, 4096> piece{};
    const ssize_t got = ::read(from_child_, piece.data(), piece.size());
    if (got < 0) return std::nullopt;
    if (got == 0) {
      if (answer.ends_with(kEndOfAnswer)) {
        // Only the added mark goes: a job's "a\n" arrives as "a\n\n" and is returned as "a\n".
        answer.pop_back();
        return answer;
      }
      reap(true);  // the child is ending: its end of the pipe closed with it
      return std::nullopt;
    }
    answer.append(piece.data(), static_cast<std::size_t>(got));
  }
}

std::string ForkedChild::state() { return reap(false); }

std::string ForkedChild::reap(bool wait_for_end) {
  // waitpid can collect a child only once; a second call would fail and turn the known result into
  // "lost".
  if (ended_) return *ended_;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, wait_for_end ? 0 : WNOHANG);
  if (done == 0) return "running";
  if (done < 0) {
    ended_ = "lost";
  } else if (WIFSIGNALED(status)) {
    ended_ = "killed by signal " + std::to_string(WTERMSIG(status));
  } else {
    ended_ = "exited with " + std::to_string(WEXITSTATUS(status));
  }
  return *ended_;
}

}  // namespace fernwick::test
