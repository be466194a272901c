#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "core/blocking_pool.h"
#include "core/error.h"

namespace fernwick {

namespace asio = boost::asio;

class IoLanes;

/// The failure of a blocking task that did not end in a fernwick::Error, for example
/// "get_storage_info blocking task failed: std::bad_alloc".
class BlockingTaskError : public Error {
 public:
  using Error::Error;
};

/// The async runtime: one io_context run by a fixed set of worker threads. Work on it is
/// coroutines (asio::awaitable) started with spawn_logged() or block_on(). Beside it, a few
/// lanes (IoLanes) for servers that keep each connection on one thread.
class Runtime {
 public:
  /// Starts `workers` threads (at least one); by default one per processor core that the
  /// lanes leave.
  /// Throws fernwick::Error("Failed building the Runtime") when a thread cannot be started.
  explicit Runtime(unsigned workers = default_worker_count());
  /// Lets blocking tasks that are still running resume (for up to kBlockingDrainLimit), then
  /// stops the lanes and the io_context and joins the workers; other pending work is abandoned
  /// and destroyed, the context's first and the lanes' after it. A context or lane that a task
  /// still running will hand its outcome to is kept, stopped, until the process ends.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& context() { return *context_; }
  asio::any_io_executor executor() { return context_->get_executor(); }
  /// Stopped before the context: work of the context may post to them until it is destroyed.
  IoLanes& lanes() { return *lanes_; }

  /// Runs `task` on the runtime and blocks the calling thread until it ends; its result is
  /// returned and its exception rethrown here.
  template <class T>
  T block_on(asio::awaitable<T> task) {
    return asio::co_spawn(*context_, std::move(task), asio::use_future).get();
  }

  /// One per core the process may run on (usable_cores()) that the lanes leave, at least two.
  static unsigned default_worker_count();

  /// How long a runtime that is going away waits for blocking tasks to hand back their result.
  static constexpr std::chrono::seconds kBlockingDrainLimit{2};

 private:
  void work();

  // Destroyed after the context, whose tasks may still hand answers to a lane.
  std::unique_ptr<IoLanes> lanes_;
  // A blocking task resumes its caller by posting to this context; a context destroyed under
  // it would be used after free. When a task outlives the drain limit, the context is kept
  // until the process ends instead.
  std::unique_ptr<asio::io_context> context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> workers_;
};

/// The process-wide pool for blocking file and process work, kept apart from the runtime's
/// workers so that slow disks never stall network and timer work. Created on first use; its
/// threads start as work needs them and end after ten idle seconds.
BlockingPool& blocking_pool();

namespace detail {

/// Rethrows a fernwick::Error unchanged; any other failure becomes a BlockingTaskError with
/// the text "{operation} blocking task failed: {what}".
[[noreturn]] void rethrow_blocking_failure(const std::string& operation,
                                           std::exception_ptr failure);

void log_task_failure(const std::string& task, std::exception_ptr failure);

/// One piece of work on another thread (a blocking task, a transfer) counted while it runs, so
/// that a runtime going away first lets it finish for a while. Counted against `caller` too,
/// the context it will hand its outcome to: until posted(), its thread may still post there, and
/// a runtime that has stopped keeps such a context (its own or a lane) for the life of the
/// process instead of destroying it under the work.
class BlockingInFlight {
 public:
  /// Work that hands nothing to any context.
  BlockingInFlight();
  explicit BlockingInFlight(const asio::execution_context& caller);
  ~BlockingInFlight();
  BlockingInFlight(const BlockingInFlight&) = delete;
  BlockingInFlight& operator=(const BlockingInFlight&) = delete;

  /// Its thread is done with the caller's context; the work stays counted until destroyed.
  void posted();

  /// Whether all such work was done within `limit`, but for work of contexts given up.
  static bool wait_until_none(std::chrono::milliseconds limit);
  /// Whether the thread of some work may still post to `context`.
  static bool posting_to(const asio::execution_context& context);
  /// `context` is kept, never to run again: nothing waits any more for the work counted against
  /// it, whose outcome stays queued there.
  static void give_up(const asio::execution_context& context);

 private:
  const asio::execution_context* caller_ = nullptr;
  bool posting_ = false;  // under the count's lock
};

/// Runs `fn` on the blocking pool and hands its outcome to the caller's executor. The task
/// stays in the in-flight count until both the pool thread has finished posting the outcome
/// (its last touch of the caller's context) and the outcome has reached the caller (or was
/// dropped with the context), so a runtime never destroys a context a pool thread still
/// touches, and lets callers resume before it stops.
template <class R, class F>
auto async_run_blocking(F fn) {
  using Outcome = std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>>;
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, Outcome)>(
      [](auto handler, F work) {
        std::optional caller = asio::get_associated_executor(handler);
        auto in_flight =
            std::make_shared<BlockingInFlight>(asio::query(*caller, asio::execution::context));
        blocking_pool().post([handler = std::move(handler), work = std::move(work),
                              caller = std::move(caller), in_flight]() mutable {
          std::exception_ptr failure;
          Outcome outcome;
          try {
            if constexpr (std::is_void_v<R>) {
              work();
            } else {
              outcome.emplace(work());
            }
          } catch (...) {
            failure = std::current_exception();
          }
          asio::post(*caller,
                     [handler = std::move(handler), failure, outcome = std::move(outcome),
                      in_flight]() mutable { std::move(handler)(failure, std::move(outcome)); });
          // The executor goes before the count: a runtime that sees the count at zero stops
          // and destroys its context, and this task lives on in the pool until it is replaced.
          caller.reset();
          in_flight->posted();
          in_flight.reset();
        });
      },
      asio::use_awaitable, std::move(fn));
}

}  // namespace detail

/// Runs `fn` on the blocking pool and resumes the caller on its own executor with fn's result.
/// A fernwick::Error thrown by `fn` reaches the caller unchanged (it already is the user
/// text); any other exception is reported as "{operation} blocking task failed: {what}".
template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_blocking(std::string operation, F fn) {
  using R = std::invoke_result_t<F&>;
  try {
    // Named apart from the co_await: g++ 12 destroys temporaries of an awaited expression twice.
    auto blocking = detail::async_run_blocking<R>(std::move(fn));
    if constexpr (std::is_void_v<R>) {
      co_await std::move(blocking);
      co_return;
    } else {
      auto outcome = co_await std::move(blocking);
      co_return std::move(*outcome);
    }
  } catch (...) {
    detail::rethrow_blocking_failure(operation, std::current_exception());
  }
}

/// Starts `task` on `executor` without waiting for it. A failure is never lost: it is logged
/// at error level as "{name} task failed: {what}" under the target "Fernwick::core::runtime".
template <class Executor, class T>
void spawn_logged(const Executor& executor, std::string name, asio::awaitable<T> task) {
  asio::co_spawn(executor, std::move(task),
                 [name = std::move(name)](std::exception_ptr failure, auto&&... /*result*/) {
                   if (failure) detail::log_task_failure(name, failure);
                 });
}

}  // namespace fernwick
