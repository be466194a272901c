/*
 * Runs each co-op task on a strand of its own and carries a cancel to it there. The atomic flag
 * records the request at once from whichever thread asks; the signal and the task's abort follow
 * on the strand, so they never run at the same time as a step of the task.
 */
#include "coop/state/task_handle.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "core/log.h"
#include "core/runtime.h"

namespace fernwick::coop::state {

namespace asio = boost::asio;

TaskControl::TaskControl(asio::any_io_executor executor) : strand(asio::make_strand(executor)) {}

void TaskControl::on_cancel(std::function<void()> abort) {
  std::unique_lock lock(mutex_);
  // An abort registered after the cancel would come too late to be picked up, so it runs here
  // instead, with the mutex released first because it is foreign code.
  if (cancelled_) {
    lock.unlock();
    if (abort) abort();
    return;
  }
  abort_ = std::move(abort);
}

TaskHandle TaskHandle::spawn(asio::any_io_executor executor, std::string name, Body body) {
  auto control = std::make_shared<TaskControl>(std::move(executor));
  // Only creates the coroutine: an awaitable does not begin until it is awaited or spawned, so no
  // step of it runs in the caller.
  auto task = std::make_shared<asio::awaitable<void>>(body(control));
  // Posted, never dispatched: a task started inside the co-op lock would otherwise run there up
  // to its first wait, and a task that takes the lock at once would lock its own thread out.
  asio::post(control->strand, [control, task, name = std::move(name)]() mutable {
    if (control->cancelled()) return;
    asio::co_spawn(
        control->strand, std::move(*task),
        asio::bind_cancellation_slot(control->signal.slot(),
                                     [name = std::move(name), control](std::exception_ptr failure) {
                                       if (!failure) return;
                                       try {
                                         std::rethrow_exception(failure);
                                       } catch (const boost::system::system_error& error) {
                                         // A wait ended by a cancel throws this code, which is the
                                         // normal end of a cancelled task and is not logged.
                                         if (error.code() == asio::error::operation_aborted) {
                                           return;
                                         }
                                         fernwick::detail::log_task_failure(name, failure);
                                       } catch (...) {
                                         fernwick::detail::log_task_failure(name, failure);
                                       }
                                     }));
  });
  return TaskHandle(std::move(control));
}

TaskHandle TaskHandle::detached_for_test(asio::any_io_executor executor) {
  return TaskHandle(std::make_shared<TaskControl>(std::move(executor)));
}

void TaskHandle::cancel() const {
  // The exchange lets only the first cancel through, so the signal and the abort are sent once at
  // most.
  if (control_->cancelled_.exchange(true)) return;
  asio::post(control_->strand, [control = control_] {
    control->signal.emit(asio::cancellation_type::terminal);
    std::function<void()> abort;
    {
      std::lock_guard lock(control->mutex_);
      // Moved out so that it runs without the mutex and its captures are released afterwards.
      abort = std::move(control->abort_);
    }
    if (abort) abort();
  });
}

bool TaskHandle::cancelled() const { return control_->cancelled_; }

}  // namespace fernwick::coop::state
