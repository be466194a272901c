#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fernwick::test {

/// An outside program a test talks to (an independent peer): started with its standard output
/// piped to the test, read line by line; killed when the object goes while it still runs.
class PeerProcess {
 public:
  /// Starts argv[0] (a path) with the arguments; throws when it cannot start.
  explicit PeerProcess(const std::vector<std::string>& argv);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  /// The next line of its output without the line feed; none at its end.
  std::optional<std::string> read_line();
  /// The first line that begins with `prefix`, with the prefix removed; none at the end.
  std::optional<std::string> read_until(const std::string& prefix);
  /// Waits for it to end; its exit code, or -1 when a signal ended it.
  int wait();

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
  bool ended_ = false;
};

}  // namespace fernwick::test
