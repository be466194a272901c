#include "core/runtime.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/io_lanes.h"
#include "core/log.h"
#include "core/usable_cores.h"

namespace fernwick {
namespace {

std::string describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Contexts of runtimes that went while work on another thread could still hand them its outcome:
// stopped, never run and never destroyed, so that the work posts into a live context and its
// outcome goes with the process.
void keep_until_exit(std::unique_ptr<asio::io_context> context) {
  struct Kept {
    std::mutex mutex;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
  };
  static auto* kept = new Kept;  // never destroyed: what it holds outlives the process's end
  const std::lock_guard lock(kept->mutex);
  kept->contexts.push_back(std::move(context));
}

}  // namespace

Runtime::Runtime(unsigned workers)
    : lanes_(std::make_unique<IoLanes>()),
      context_(std::make_unique<asio::io_context>(static_cast<int>(std::max(1u, workers)))),
      guard_(context_->get_executor()) {
  try {
    for (unsigned i = 0; i < std::max(1u, workers); ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    guard_.reset();
    context_->stop();
    for (auto& worker : workers_) worker.join();
    throw Error("Failed building the Runtime");
  }
}

Runtime::~Runtime() {
  guard_.reset();
  detail::BlockingInFlight::wait_until_none(kBlockingDrainLimit);
  // The lanes stop first: the context's work that is still winding down can then only queue
  // answers on them, which go with the lanes after the context.
  lanes_->stop();
  context_->stop();
  for (auto& worker : workers_) worker.join();
  // Nothing runs here any more, so no blocking task starts from here either: one still running
  // may hand its outcome to its caller's context at any moment, and only such a context is kept.
  const bool context_awaited = detail::BlockingInFlight::posting_to(*context_);
  const bool lanes_awaited = lanes_->awaited();
  if (context_awaited || lanes_awaited)
    log::logger("core::runtime").warn("A blocking task outlived its runtime; leaving it be");
  if (context_awaited) {
    detail::BlockingInFlight::give_up(*context_);
    keep_until_exit(std::move(context_));
  }
  if (lanes_awaited) lanes_->keep();
}

unsigned Runtime::default_worker_count() {
  // The lanes run on cores of their own: the pool takes the rest, so that the two together
  // keep one thread per core.
  const unsigned cores = usable_cores();
  const unsigned lanes = std::min(cores, IoLanes::default_count());
  return std::max(2u, cores - lanes);
}

void Runtime::work() {
  // A handler that throws must not take a worker down with it.
  for (;;) {
    try {
      context_->run();
      return;
    } catch (const std::exception& e) {
      log::logger("core::runtime").error("runtime worker caught: {}", e.what());
    }
  }
}

BlockingPool& blocking_pool() {
  // Up to twice the cores, at least eight: blocking tasks spend most of their time waiting on
  // the disk or on child processes. Never destroyed, so a stuck task cannot hang the exit.
  static auto* pool =
      new BlockingPool(std::max(8u, 2 * usable_cores()), std::chrono::seconds(10));
  return *pool;
}

namespace detail {

void rethrow_blocking_failure(const std::string& operation, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Error&) {
    throw;
  } catch (...) {
    throw BlockingTaskError(
        fmt::format("{} blocking task failed: {}", operation, describe(failure)));
  }
}

void log_task_failure(const std::string& task, std::exception_ptr failure) {
  log::logger("core::runtime").error("{} task failed: {}", task, describe(std::move(failure)));
}

namespace {

struct InFlightCount {
  std::mutex mutex;
  std::condition_variable none_left;
  // Work that hands nothing to any context.
  int unattached = 0;
  // Of the work counted against a context: all of it, and that whose thread may still post.
  struct Caller {
    int counted = 0;
    int posting = 0;
  };
  std::map<const asio::execution_context*, Caller> callers;
  // Contexts given up; work counted against them is forgotten.
  std::set<const asio::execution_context*> given_up;

  bool none() const { return unattached == 0 && callers.empty(); }
};

InFlightCount& in_flight() {
  static auto* count = new InFlightCount;  // never destroyed: tasks may end during exit
  return *count;
}

}  // namespace

BlockingInFlight::BlockingInFlight() {
  std::lock_guard lock(in_flight().mutex);
  ++in_flight().unattached;
}

BlockingInFlight::BlockingInFlight(const asio::execution_context& caller)
    : caller_(&caller), posting_(true) {
  InFlightCount& state = in_flight();
  std::lock_guard lock(state.mutex);
  if (state.given_up.contains(caller_)) {
    posting_ = false;
    return;
  }
  auto& counts = state.callers[caller_];
  ++counts.counted;
  ++counts.posting;
}

void BlockingInFlight::posted() {
  InFlightCount& state = in_flight();
  std::lock_guard lock(state.mutex);
  if (!posting_) return;
  posting_ = false;
  if (const auto counts = state.callers.find(caller_); counts != state.callers.end())
    --counts->second.posting;
}

BlockingInFlight::~BlockingInFlight() {
  InFlightCount& state = in_flight();
  std::lock_guard lock(state.mutex);
  if (caller_ == nullptr) {
    --state.unattached;
  } else if (const auto counts = state.callers.find(caller_); counts != state.callers.end()) {
    if (posting_) --counts->second.posting;
    if (--counts->second.counted == 0) state.callers.erase(counts);
  }
  if (state.none()) state.none_left.notify_all();
}

bool BlockingInFlight::wait_until_none(std::chrono::milliseconds limit) {
  InFlightCount& state = in_flight();
  std::unique_lock lock(state.mutex);
  return state.none_left.wait_for(lock, limit, [&] { return state.none(); });
}

bool BlockingInFlight::posting_to(const asio::execution_context& context) {
  InFlightCount& state = in_flight();
  std::lock_guard lock(state.mutex);
  const auto counts = state.callers.find(&context);
  return counts != state.callers.end() && counts->second.posting > 0;
}

void BlockingInFlight::give_up(const asio::execution_context& context) {
  InFlightCount& state = in_flight();
  std::lock_guard lock(state.mutex);
  state.given_up.insert(&context);
  state.callers.erase(&context);
  if (state.none()) state.none_left.notify_all();
}

}  // namespace detail
}  // namespace fernwick
