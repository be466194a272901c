#include "core/runtime.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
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
  const bool drained = detail::BlockingInFlight::wait_until_none(kBlockingDrainLimit);
  // The lanes stop first: the context's work that is still winding down can then only queue
  // answers on them, which go with the lanes after the context.
  lanes_->stop();
  context_->stop();
  for (auto& worker : workers_) worker.join();
  if (!drained) {
    log::logger("core::runtime").warn("A blocking task outlived its runtime; leaving it be");
    (void)context_.release();
    lanes_->leak();
  }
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
  int count = 0;
};

InFlightCount& in_flight() {
  static auto* count = new InFlightCount;  // never destroyed: tasks may end during exit
  return *count;
}

}  // namespace

BlockingInFlight::BlockingInFlight() {
  std::lock_guard lock(in_flight().mutex);
  ++in_flight().count;
}

BlockingInFlight::~BlockingInFlight() {
  InFlightCount& state = in_flight();
  std::lock_guard lock(state.mutex);
  if (--state.count == 0) state.none_left.notify_all();
}

bool BlockingInFlight::wait_until_none(std::chrono::milliseconds limit) {
  InFlightCount& state = in_flight();
  std::unique_lock lock(state.mutex);
  return state.none_left.wait_for(lock, limit, [&] { return state.count == 0; });
}

}  // namespace detail
}  // namespace fernwick
