/*
 * Checks how coroutines hand work to threads that may block, and what becomes of that work when
 * the runtime ends. block_on carries a result or an exception back to the test's thread, while
 * spawn_logged starts detached work whose failure can only be seen in the log. The teardown tests
 * create the runtime in an inner block so that its destructor runs midway, and use promises to be
 * sure the work is under way by then. What they examine afterwards lives outside that block.
 */
#include "core/runtime.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/io_lanes.h"
#include "core/log.h"

namespace fernwick {
namespace {

// Stands for the errors derived from Error elsewhere, to show that the derived type survives the
// trip through run_blocking.
class StorageError : public Error {
 public:
  using Error::Error;
};

// Runs fn as a blocking task and returns the text of the exception that block_on rethrows. Only
// std::exception is caught, so a foreign object such as the thrown 42 must have been wrapped by
// then, or it would escape from here.
std::string blocking_failure_text(Runtime& runtime, std::function<int()> fn) {
  try {
    runtime.block_on(run_blocking("get_storage_info", std::move(fn)));
  } catch (const std::exception& e) {
    return e.what();
  }
  // Matches none of the expected texts, so a lost exception fails the comparison.
  return "no failure";
}

TEST(RunBlockingTest, FailuresNameTheOperationUnlessTheyAreOurOwnErrors) {
  Runtime runtime(2);
  struct Case {
    const char* label;
    std::function<int()> fn;
    const char* expected;
  };
  const Case cases[] = {
      {"std exception", []() -> int { throw std::runtime_error("disk gone"); },
       "get_storage_info blocking task failed: disk gone"},
      {"foreign object", []() -> int { throw 42; },
       "get_storage_info blocking task failed: unknown error"},
      {"own error", []() -> int { throw StorageError("Failed to read storage: denied"); },
       "Failed to read storage: denied"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blocking_failure_text(runtime, c.fn), c.expected) << c.label;
  }
}

TEST(RunBlockingTest, OwnErrorKeepsItsType) {
  Runtime runtime(1);
  EXPECT_THROW(
      runtime.block_on(run_blocking("scan", [] { throw StorageError("Failed to scan: gone"); })),
      StorageError);
  // A standard exception is wrapped, so the caller sees BlockingTaskError and no longer
  // std::logic_error.
  EXPECT_THROW(runtime.block_on(run_blocking("scan", [] { throw std::logic_error("bug"); })),
               BlockingTaskError);
}

TEST(RunBlockingTest, RunsOffTheRuntimeAndResumesOnIt) {
  // One worker makes the check exact: resuming on the runtime has to mean the same thread id as
  // before. With two, the coroutine could properly resume on the other.
  Runtime runtime(1);
  auto task = [&]() -> asio::awaitable<bool> {
    const auto before = std::this_thread::get_id();
    const auto pool_thread =
        co_await run_blocking("probe", [] { return std::this_thread::get_id(); });
    const auto after = std::this_thread::get_id();
    co_return pool_thread != before&& after == before;
  };
  EXPECT_TRUE(runtime.block_on(task()));
  EXPECT_EQ(runtime.block_on(run_blocking("sum", [] { return 40 + 2; })), 42);
}

TEST(RunBlockingTest, ARuntimeGoingAwayLetsRunningBlockingTasksResumeFirst) {
  // Both are declared outside the block, since the task still uses them while the runtime is being
  // destroyed.
  std::promise<void> started;
  std::atomic<bool> resumed = false;
  {
    Runtime runtime(1);
    // Parameters, not captures: the frame keeps them, while the lambda is gone once spawned.
    auto slow = [](std::promise<void>& started,
                   std::atomic<bool>& resumed) -> asio::awaitable<void> {
      co_await run_blocking("slow", [&] {
        started.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      });
      resumed = true;
    };
    spawn_logged(runtime.executor(), "slow", slow(started, resumed));
    // Ensures the blocking function is running before the block ends. Its 100 ms sleep then keeps
    // it busy while the destructor starts.
    started.get_future().wait();
  }
  // Resuming into a destroyed context would have crashed; the caller ran to its end instead.
  EXPECT_TRUE(resumed);
}

// Sets its flag when it is destroyed.
struct Sentinel {
  explicit Sentinel(std::shared_ptr<std::atomic<bool>> gone) : gone(std::move(gone)) {}
  ~Sentinel() { *gone = true; }
  // Shared, so that the test can still read the flag after the sentinel is gone.
  std::shared_ptr<std::atomic<bool>> gone;
};

// Work that waits on `executor` until its context goes, holding a sentinel.
std::shared_ptr<std::atomic<bool>> waiting_work(const asio::any_io_executor& executor) {
  auto gone = std::make_shared<std::atomic<bool>>(false);
  auto sentinel = std::make_shared<Sentinel>(gone);
  std::promise<void> waiting;
  asio::post(executor, [executor, sentinel, &waiting] {
    auto timer = std::make_shared<asio::steady_timer>(executor);
    timer->expires_at(asio::steady_timer::time_point::max());
    // The handler owns its own timer, and the expiry is never reached, so the pending wait keeps
    // both timer and sentinel alive. They go only when the context destroys its waiting
    // operations, which is what sets the flag.
    timer->async_wait([timer, sentinel](boost::system::error_code) {});
    waiting.set_value();
  });
  // Returns only once the wait is pending; this also keeps `waiting` alive for the posted lambda,
  // which refers to it.
  waiting.get_future().wait();
  return gone;
}

// A blocking task that is still running when its runtime has stopped keeps only the context it
// will hand its outcome to, the runtime's or a lane, stopped until the process ends: the work
// waiting everywhere else is destroyed, and the task, let go later, hands its outcome to a
// context that is still there.
TEST(RunBlockingTest, ATaskPastTheDrainKeepsOnlyTheContextItAnswersTo) {
  for (const bool from_lane : {false, true}) {
    SCOPED_TRACE(from_lane ? "from a lane" : "from the runtime");
    auto let_go = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = let_go->get_future().share();
    std::shared_ptr<std::atomic<bool>> runtime_work_gone, lane_work_gone;
    {
      Runtime runtime(1);
      const asio::any_io_executor lane = runtime.lanes().lane(1);
      runtime_work_gone = waiting_work(runtime.executor());
      lane_work_gone = waiting_work(lane);
      // Shared because this local goes before the runtime does, while the held task is still
      // running.
      auto started = std::make_shared<std::promise<void>>();
      auto held = [](std::shared_ptr<std::promise<void>> started,
                     std::shared_future<void> released) -> asio::awaitable<void> {
        auto hold = [started, released] {
          started->set_value();
          released.wait();
        };
        co_await run_blocking("held", std::move(hold));
      };
      spawn_logged(from_lane ? lane : runtime.executor(), "held", held(started, released));
      // From here the task sits in released.wait() until the test lets it go, so the runtime's
      // destructor cannot see it finish and has to give up on it.
      started->get_future().wait();
    }
    // The flag is false for the context the task answers to and true for the other. From a lane,
    // the runtime's work is gone and the lane's remains; from the runtime, it is the reverse.
    EXPECT_EQ(runtime_work_gone->load(), from_lane);
    EXPECT_EQ(lane_work_gone->load(), !from_lane);
    let_go->set_value();
    // Waits for the released task to hand over its outcome, so the next round does not start with
    // this one still in flight.
    EXPECT_TRUE(detail::BlockingInFlight::wait_until_none(std::chrono::seconds(10)));
  }
}

/// Hands the first record it gets to a waiting test.
class FirstRecordSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // To be called once: a promise gives out its future a single time and throws on a second
  // request.
  std::future<std::string> first() { return promise_.get_future(); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // A promise can be set only once, so later records must be ignored. The base sink calls this
    // under its mutex, so done_ needs no locking of its own.
    if (done_) return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    promise_.set_value(fmt::to_string(line));
    done_ = true;
  }
  void flush_() override {}

 private:
  std::promise<std::string> promise_;
  bool done_ = false;
};

TEST(SpawnLoggedTest, FailureOfADetachedTaskIsLogged) {
  auto sink = std::make_shared<FirstRecordSink>();
  // The future is taken and the sink attached before the task starts, so its record cannot slip
  // by.
  auto record = sink->first();
  log::add_sink(sink);
  Runtime runtime(1);
  auto failing = []() -> asio::awaitable<void> {
    throw std::runtime_error("socket closed");
    // Never reached, but it makes the lambda a coroutine. Without it the exception would leave the
    // call failing() itself, before spawn_logged had a task to watch.
    co_return;
  };
  spawn_logged(runtime.executor(), "analytics websocket", failing());
  const std::string line = record.get();
  log::remove_sink(sink);
  EXPECT_NE(line.find("[Fernwick::core::runtime][ERROR] analytics websocket task failed: "
                      "socket closed\n"),
            std::string::npos)
      << line;
}

TEST(RuntimeTest, BlockOnRethrowsTheTasksFailure) {
  Runtime runtime(2);
  auto failing = []() -> asio::awaitable<int> {
    throw Error("Failed to load: broken");
    // Makes the lambda a coroutine, as above. Otherwise failing() would throw directly inside
    // EXPECT_THROW, and the test would pass without block_on rethrowing anything.
    co_return 0;
  };
  EXPECT_THROW(runtime.block_on(failing()), Error);
}

}  // namespace
}  // namespace fernwick
