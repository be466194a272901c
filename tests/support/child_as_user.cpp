#include "support/child_as_user.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace fernwick::test {

ChildAsUser::ChildAsUser(unsigned uid, const std::function<std::string()>& job) {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(4);
    const std::string answer = job();
    std::size_t written = 0;
    while (written < answer.size()) {
      const ssize_t now = ::write(pipe_ends[1], answer.data() + written, answer.size() - written);
      if (now <= 0) ::_exit(5);
      written += static_cast<std::size_t>(now);
    }
    ::close(pipe_ends[1]);
    for (;;) ::pause();
  }
  ::close(pipe_ends[1]);
  from_child_ = pipe_ends[0];
}

ChildAsUser::~ChildAsUser() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(from_child_);
}

std::optional<std::string> ChildAsUser::answer(std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  std::string answer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{from_child_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    std::array<char, 4096> piece{};
    const ssize_t got = ::read(from_child_, piece.data(), piece.size());
    if (got < 0) return std::nullopt;
    // The child closes its end once it has answered; one that ended without a word says nothing.
    if (got == 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return std::nullopt;
      }
      return answer;
    }
    answer.append(piece.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace fernwick::test
