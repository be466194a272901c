/*
 * Starts a program with its standard output on a pipe and reads that pipe as a stdio stream.
 * ended_ records that wait() has reaped the child, so the destructor neither signals nor waits for
 * a process id that may belong to another process by then.
 */
#include "support/peer_process.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernwick::test {

PeerProcess::PeerProcess(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the program; the duplicate made on its standard
  // output does not carry the flag.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, reading would never come to the end of the output.
  close(pipe_ends[1]);
  if (failed != 0) {
    close(pipe_ends[0]);
    throw std::runtime_error("cannot start " + argv.front());
  }
  output_ = fdopen(pipe_ends[0], "r");
}

PeerProcess::~PeerProcess() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_) std::fclose(output_);
}

std::optional<std::string> PeerProcess::read_line() {
  std::string line;
  for (int c = std::fgetc(output_); c != EOF; c = std::fgetc(output_)) {
    if (c == '\n') return line;
    line.push_back(static_cast<char>(c));
  }
  // A last line without a line feed still counts; nothing is answered only when no character was
  // left.
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> PeerProcess::read_until(const std::string& prefix) {
  // Lines that do not match are used up, so a later call cannot find them.
  while (auto line = read_line()) {
    if (line->starts_with(prefix)) return line->substr(prefix.size());
  }
  return std::nullopt;
}

int PeerProcess::wait() {
  if (ended_) return -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace fernwick::test
