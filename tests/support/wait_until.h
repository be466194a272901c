#pragma once

#include <chrono>
#include <thread>

namespace fernwick::test {

/// How long a test waits for another thread or process before it gives up. A safety net
/// against a hung test, never a speed expectation (speed is measured in bench/).
inline constexpr auto kWaitLimit = std::chrono::seconds(60);

/// Polls `done` every few milliseconds until it holds or `limit` has passed; answers whether
/// it held. For state that another thread or process changes and that offers nothing to wait
/// on (a file appearing, a reply of a launcher polled through the bridge).
template <class Predicate>
bool wait_until(Predicate done, std::chrono::milliseconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace fernwick::test
