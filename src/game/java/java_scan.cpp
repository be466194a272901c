/*
 * Finds Java candidates, probes them concurrently and returns the distinct installations in sorted
 * order. Discovery and the probes block, so both run through run_blocking while the coroutines
 * wait. A fixed set of workers shares one ProbeQueue: each takes the next index, probes that
 * candidate and stores the result in the slot of the same index. Only after all workers have ended
 * are the slots read, so the outcome does not depend on which probe finished first.
 */
#include "game/java/java_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

namespace {

/// The shared state of the probe workers: the next candidate to take and one slot per
/// candidate, each written by the worker that took it.
struct ProbeQueue {
  // Both vectors get their final size before a worker starts and must not be resized afterwards:
  // workers write different slots without a lock.
  std::vector<fs::path> candidates;
  std::vector<std::optional<JavaInstallation>> results;
  std::atomic<std::size_t> next{0};
  std::chrono::milliseconds time_limit{};
};

// Taking the shared pointer by value keeps the queue alive for as long as a worker or its blocking
// task uses it.
asio::awaitable<void> probe_worker(std::shared_ptr<ProbeQueue> queue) {
  for (;;) {
    // fetch_add hands each index to one worker. The counter runs past the end, once for each
    // worker that stops: 5 candidates and 4 workers leave it at 9.
    const std::size_t index = queue->next.fetch_add(1);
    if (index >= queue->candidates.size()) co_return;
    try {
      // Named apart from the co_await: g++ 12 destroys temporaries of an awaited expression
      // twice.
      auto probe = run_blocking("Java probe", [queue, index] {
        return validate_java_candidate(queue->candidates[index], queue->time_limit);
      });
      queue->results[index] = co_await std::move(probe);
    } catch (const std::exception&) {
      // A probe that failed in an unexpected way contributes nothing, like one that gave
      // nothing.
    }
  }
}

}  // namespace

void sort_java_installations(std::vector<JavaInstallation>& installations) {
  std::ranges::stable_sort(installations, [](const JavaInstallation& a, const JavaInstallation& b) {
    // Java 21 comes before 17, and of two 17s the one at /a/java comes before /b/java.
    if (a.major_version != b.major_version) return a.major_version > b.major_version;
    return a.path < b.path;
  });
}

asio::awaitable<std::vector<JavaInstallation>> validate_java_candidates(
    std::vector<fs::path> candidates, ProbeLimits limits) {
  auto queue = std::make_shared<ProbeQueue>();
  // The slots are sized first because the next line moves the candidates away.
  queue->results.resize(candidates.size());
  queue->candidates = std::move(candidates);
  queue->time_limit = limits.time_limit;

  const auto executor = co_await asio::this_coro::executor;
  // A concurrency of 0 counts as 1, and no more workers start than there are candidates: limits of
  // 4 give 4 workers for 10 candidates, 2 for 2 and none for an empty list.
  const std::size_t workers =
      std::min(std::max<std::size_t>(limits.concurrency, 1), queue->candidates.size());
  using Operation = decltype(asio::co_spawn(executor, probe_worker(queue), asio::deferred));
  std::vector<Operation> operations;
  for (std::size_t i = 0; i < workers; ++i) {
    // With asio::deferred a worker does not run yet; the group starts them together.
    operations.push_back(asio::co_spawn(executor, probe_worker(queue), asio::deferred));
  }
  if (!operations.empty()) {
    auto group = asio::experimental::make_parallel_group(std::move(operations));
    auto all_done = group.async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    // The group's result, the completion order and exceptions of the workers, is dropped; what
    // counts is in the slots.
    co_await std::move(all_done);
  }

  std::vector<JavaInstallation> installations;
  std::set<std::string> paths;
  for (auto& result : queue->results) {
    // insert reports false for a path already seen, so the candidate with the lower index wins.
    if (result && paths.insert(result->path).second) installations.push_back(std::move(*result));
  }
  sort_java_installations(installations);
  co_return installations;
}

asio::awaitable<std::vector<JavaInstallation>> scan_java_installations(DiscoverySources sources,
                                                                       ProbeLimits limits) {
  auto& logger = log::logger("java");
  std::vector<fs::path> candidates;
  try {
    // Capturing by reference is enough, as `sources` lives in this coroutine's frame, which stays
    // suspended until the task has ended.
    auto discovery =
        run_blocking("Java discovery", [&sources] { return discover_java_candidates(sources); });
    candidates = co_await std::move(discovery);
  } catch (const std::exception& e) {
    // run_blocking already words it "Java discovery blocking task failed: {what}".
    logger.error("{}", e.what());
  }
  logger.info("Found {} Java candidates to validate", candidates.size());
  auto validation = validate_java_candidates(std::move(candidates), limits);
  auto installations = co_await std::move(validation);
  logger.info("Validated {} Java installations", installations.size());
  co_return installations;
}

}  // namespace fernwick::game::java
