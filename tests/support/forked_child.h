#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace fernwick::test {

/// A forked child that runs `job`, hands its answer back through a pipe and then waits to be
/// killed, which happens when this goes, so that what `job` left running goes on until then. The
/// child dumps no core and leaves only through `_exit` (with 4 when it cannot hand the answer
/// over, 6 when `job` throws), never running the destructors of this process's objects. Fork only while this process
/// runs no other thread.
class ForkedChild {
 public:
  explicit ForkedChild(const std::function<std::string()>& job);
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  /// What `job` answered, once the child has closed its end of the pipe; nothing when the child
  /// ended instead, or said nothing within `limit` (no limit: waits as long as it takes).
  std::optional<std::string> answer(std::optional<std::chrono::milliseconds> limit = std::nullopt);
  /// "running", or how the child ended: "killed by signal 11", "exited with 3".
  std::string state();

 private:
  /// `state()`, after waiting for the child to end when `wait_for_end`.
  std::string reap(bool wait_for_end);

  pid_t pid_ = -1;
  int from_child_ = -1;
  std::optional<std::string> ended_;
};

}  // namespace fernwick::test
