#include "core/io_lanes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <utility>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>

#include "core/thread_slices.h"

namespace fernwick {
namespace {

namespace asio = boost::asio;

std::thread::id thread_of(const asio::any_io_executor& lane) {
  return asio::post(lane, asio::use_future([] { return std::this_thread::get_id(); })).get();
}

// Everything handed to one lane runs on that lane's one thread, and no two lanes share one; the
// lanes come in turn and an index past the last wraps round.
TEST(IoLanes, EachLaneRunsOnOneThreadOfItsOwn) {
  IoLanes lanes(3);
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 3; ++i) threads.push_back(thread_of(lanes.next()));
  EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(thread_of(lanes.next()), threads[i]);
  }
  EXPECT_EQ(thread_of(lanes.lane(4)), threads[1]);
  // The door is a lane apart: a thread of its own, never handed out in turn.
  const std::thread::id door = thread_of(lanes.door());
  EXPECT_EQ(std::ranges::count(threads, door), 0);
  EXPECT_EQ(thread_of(lanes.door()), door);
  for (int i = 0; i < 4; ++i) EXPECT_NE(thread_of(lanes.next()), door);
}

// Work still waiting on one lane may hold a socket of another (a connection keeps its
// listener's state alive): going away with it neither hangs nor touches a lane already gone,
// whichever lane the work and the socket are on, the door's included. Lanes handed out after a
// stop run nothing.
TEST(IoLanes, WorkHoldingAnotherLanesSocketGoesWithTheLanes) {
  constexpr int kDoor = -1;
  for (const auto& [socket_lane, timer_lane] : {std::pair{0, 1}, {1, 0}, {kDoor, 0}, {0, kDoor}}) {
    IoLanes lanes(2);
    const auto on = [&lanes](int lane) { return lane == kDoor ? lanes.door() : lanes.lane(lane); };
    const asio::ip::tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
    auto socket = std::make_shared<asio::ip::tcp::acceptor>(on(socket_lane), loopback);
    auto timer = std::make_shared<asio::steady_timer>(on(timer_lane));
    std::promise<void> waiting;
    asio::post(timer->get_executor(), [&waiting, timer, socket]() mutable {
      timer->expires_at(asio::steady_timer::time_point::max());
      timer->async_wait([timer, socket](boost::system::error_code) {});
      waiting.set_value();
    });
    waiting.get_future().wait();
    socket.reset();
    timer.reset();
    lanes.stop();
    bool ran = false;
    asio::post(lanes.next(), [&ran] { ran = true; });
    EXPECT_FALSE(ran);
  }
}

SchedAttr scheduling_of_this_thread() {
  SchedAttr attr{};
  syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0u);
  return attr;
}

// A lane answers in short bursts: it asks for the scheduler's shortest slice, so that a call
// waits less for a busy thread's slice to end, and it keeps the nice value it was started with
// (the player's `nice` on the launcher, say), so it takes no larger share than before. Threads
// it starts are not lanes, and keep the usual slice.
TEST(IoLanes, ALaneAsksForShortSlicesAndKeepsTheNiceValueItStartedWith) {
  const auto on_a_thread = [](auto job) { return std::async(std::launch::async, job).get(); };
  const std::uint64_t granted = on_a_thread([] {
    ask_for_short_slices();
    return scheduling_of_this_thread().sched_runtime;
  });
  if (granted == 0) GTEST_SKIP() << "this kernel has no slices a thread can ask for";
  const auto [lane, nice] = on_a_thread([] {
    // Lanes take the nice value of the thread that starts them; this one is not the test's.
    setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 3);
    const int started_with = getpriority(PRIO_PROCESS, 0);
    IoLanes lanes(1);
    const SchedAttr attr =
        asio::post(lanes.next(), asio::use_future(scheduling_of_this_thread)).get();
    EXPECT_EQ(attr.sched_nice, started_with);
    // A pool that a lane is the first to hand work starts its threads there.
    const SchedAttr started_by_the_lane =
        asio::post(lanes.next(), asio::use_future([] {
          return std::async(std::launch::async, scheduling_of_this_thread).get();
        })).get();
    EXPECT_NE(started_by_the_lane.sched_runtime, attr.sched_runtime)
        << "a thread a lane starts takes the usual slice";
    EXPECT_EQ(started_by_the_lane.sched_nice, started_with);
    return std::pair{attr, started_with};
  });
  EXPECT_EQ(lane.sched_runtime, granted);
  EXPECT_LE(granted, 1'000'000u) << "a slice shorter than the usual few milliseconds";
  EXPECT_EQ(lane.sched_policy, static_cast<std::uint32_t>(SCHED_OTHER));
  EXPECT_EQ(lane.sched_nice, nice);
}

}  // namespace
}  // namespace fernwick
