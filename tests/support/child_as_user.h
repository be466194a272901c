#pragma once

// Another local user's process: a child of the test that drops to another uid (the tests run as
// root) and does what the test asks from there, against the launcher's listeners.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "support/forked_child.h"

namespace fernwick::test {

/// The uid of the unprivileged user "nobody".
inline constexpr unsigned kNobody = 65534;

/// Forks a child that runs as `uid` (user and group; without supplementary groups) and runs
/// `job`, whose answer it hands back; the child then waits to be killed, which happens when this
/// goes, so that what `job` left running (a crowd of connections) goes on until then. Fork only
/// while this process runs no other thread.
class ChildAsUser {
 public:
  ChildAsUser(unsigned uid, const std::function<std::string()>& job);

  /// What `job` answered; nothing when the child ended or said nothing within `limit` (it could
  /// not become `uid`, say).
  std::optional<std::string> answer(std::chrono::milliseconds limit) {
    return child_.answer(limit);
  }

 private:
  ForkedChild child_;
};

}  // namespace fernwick::test
