#include "coop/tunnel/tunnel_thread.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"

namespace fernwick::coop::tunnel {

namespace asio = boost::asio;

namespace {

struct TunnelThread {
  asio::io_context context{1};
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{context.get_executor()};
};

}  // namespace

asio::any_io_executor tunnel_thread() {
  // Never destroyed: a session's sockets and timers may outlive any owner that could join it,
  // and the thread sleeps in the kernel once nothing is left to do.
  static TunnelThread* const thread = [] {
    auto* made = new TunnelThread;
    std::thread([made] { made->context.run(); }).detach();
    return made;
  }();
  return thread->context.get_executor();
}

namespace {

/// Returns once the tunnel thread has run what was queued on it before: a task that ended
/// there still releases its frame (and its hold on the caller's executor) after the caller
/// has been resumed. The thread only sets a flag that the caller looks at: anything it posted
/// to the caller would still be touching the caller's executor after the caller had gone on.
/// Not cancellable; the thread's queue is short, so the first look or one after a millisecond
/// finds it done.
asio::awaitable<void> after_tunnel_thread_settles() {
  auto settled = std::make_shared<std::atomic<bool>>(false);
  asio::post(tunnel_thread(), [settled] { settled->store(true); });
  asio::steady_timer pause(co_await asio::this_coro::executor);
  for (auto wait = std::chrono::milliseconds(0); !settled->load();
       wait = std::chrono::milliseconds(1)) {
    pause.expires_after(wait);
    boost::system::error_code ignored;
    auto uncancellable = asio::bind_cancellation_slot(
        asio::cancellation_slot(), asio::redirect_error(asio::use_awaitable, ignored));
    co_await pause.async_wait(std::move(uncancellable));
  }
}

// Runs `task` on the tunnel thread, counted against the caller's context until the thread has
// handed the task's end over to it: a runtime that stops meanwhile lets the task finish for a
// while, or keeps that context, instead of destroying it under the hand-over. The count goes in
// a job queued behind the hand-over, which the thread runs only once it is done with it.
asio::awaitable<void> counted(asio::awaitable<void> task,
                              std::shared_ptr<fernwick::detail::BlockingInFlight> in_flight) {
  struct ReleasedLater {
    std::shared_ptr<fernwick::detail::BlockingInFlight> in_flight;
    ~ReleasedLater() { asio::post(tunnel_thread(), [in_flight = std::move(in_flight)] {}); }
  } released{std::move(in_flight)};
  co_await std::move(task);
}

}  // namespace

asio::awaitable<void> run_on_tunnel_thread(asio::awaitable<void> task) {
  const asio::execution_context& caller =
      asio::query(co_await asio::this_coro::executor, asio::execution::context);
  std::exception_ptr ended_by;
  try {
    auto running = asio::co_spawn(
        tunnel_thread(),
        counted(std::move(task), std::make_shared<fernwick::detail::BlockingInFlight>(caller)),
        asio::use_awaitable);
    co_await std::move(running);
  } catch (...) {
    ended_by = std::current_exception();
  }
  co_await asio::this_coro::reset_cancellation_state();
  co_await after_tunnel_thread_settles();
  if (ended_by) std::rethrow_exception(ended_by);
}

}  // namespace fernwick::coop::tunnel
