/*
 * Opens a pseudo-terminal and lets a thread collect what is written to it into a shared,
 * mutex-guarded string, which callers poll as lines. A separate guard object redirects standard
 * output to the terminal and back.
 */
#include "support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "support/wait_until.h"

namespace fernwick::test {

FakeTerminal::FakeTerminal() {
  termios settings{};
  cfmakeraw(&settings);
  // Line ends as a terminal shows them ("\r\n"), the rest raw.
  settings.c_oflag |= OPOST | ONLCR;
  if (::openpty(&controller_, &device_, nullptr, &settings, nullptr) != 0 || ::pipe(wake_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  reader_ = std::thread([this] { read_screen(); });
}

FakeTerminal::~FakeTerminal() {
  // One byte in the pipe wakes the reader's endless poll; the descriptors are closed only after
  // the join, when nothing uses them.
  const char stop = 0;
  (void)::write(wake_[1], &stop, 1);
  reader_.join();
  for (const int fd : {controller_, device_, wake_[0], wake_[1]}) ::close(fd);
}

void FakeTerminal::read_screen() {
  // Read all along, so that a program writing without waiting never finds the terminal full.
  for (;;) {
    pollfd fds[2] = {{controller_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) return;
    if (fds[1].revents != 0) return;
    char buffer[4096];
    const ssize_t got = ::read(controller_, buffer, sizeof buffer);
    if (got <= 0) return;
    std::lock_guard lock(mutex_);
    screen_.append(buffer, static_cast<std::size_t>(got));
  }
}

std::vector<std::string> FakeTerminal::lines_once(
    const std::function<bool(const std::vector<std::string>&)>& done) const {
  std::vector<std::string> lines;
  const auto read_lines = [&] {
    // The lock also covers the call to `done`, so `done` must not call lines_once on the same
    // terminal.
    std::lock_guard lock(mutex_);
    lines.clear();
    std::size_t start = 0;
    // Only text ended by '\n' counts: "a\r\nb" gives just "a".
    for (std::size_t end; (end = screen_.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = screen_.substr(start, end - start);
      if (line.ends_with('\r')) line.pop_back();
      lines.push_back(std::move(line));
    }
    return done(lines);
  };
  wait_until(read_lines, kWaitLimit);
  return lines;
}

FakeTerminal::StdoutOnTerminal::StdoutOnTerminal(const FakeTerminal& terminal)
    : saved_(::dup(STDOUT_FILENO)) {
  // Text buffered earlier still belongs to the old output.
  std::fflush(stdout);
  ::dup2(terminal.device_, STDOUT_FILENO);
}

FakeTerminal::StdoutOnTerminal::~StdoutOnTerminal() {
  // Buffered text must reach the terminal before the descriptor is switched back.
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}

}  // namespace fernwick::test
