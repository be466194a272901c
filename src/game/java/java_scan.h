#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/java/java_candidates.h"
#include "game/java/java_installation.h"
#include "game/java/java_probe.h"

namespace fernwick::game::java {

/// How the probes of a scan run.
struct ProbeLimits {
  /// Each probe is killed after this long.
  std::chrono::milliseconds time_limit = kProbeTimeLimit;
  /// At most this many probes run at once on the blocking pool.
  std::size_t concurrency = 4;
};

/// Higher major versions first; equal ones by path in byte order. Stable.
void sort_java_installations(std::vector<JavaInstallation>& installations);

/// Probes every candidate on the blocking pool, at most `limits.concurrency` at a time, and
/// keeps the records in candidate order, the first of each path, sorted.
boost::asio::awaitable<std::vector<JavaInstallation>> validate_java_candidates(
    std::vector<std::filesystem::path> candidates, ProbeLimits limits);

/// Discovers the candidates of `sources` on the blocking pool and validates them. Never fails:
/// whatever cannot be found or probed contributes nothing.
boost::asio::awaitable<std::vector<JavaInstallation>> scan_java_installations(
    DiscoverySources sources, ProbeLimits limits);

}  // namespace fernwick::game::java
