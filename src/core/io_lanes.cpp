#include "core/io_lanes.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "core/error.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/thread_slices.h"
#include "core/usable_cores.h"

namespace fernwick {

namespace asio = boost::asio;

// An io_context that can be shut down ahead of its destruction.
struct LaneContext : asio::io_context {
  // One thread runs it: the scheduler then never wakes a second one.
  LaneContext() : asio::io_context(1) {}
  using asio::io_context::shutdown;
};

struct IoLanes::Lane {
  explicit Lane(std::string name) : name(std::move(name)) {}

  std::string name;
  LaneContext context;
  asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
  std::thread thread;
};

IoLanes::IoLanes(unsigned count) {
  for (unsigned i = 0; i < std::max(1u, count); ++i)
    lanes_.push_back(std::make_unique<Lane>("lane " + std::to_string(i)));
  door_ = std::make_unique<Lane>("door");
  const std::lock_guard lock(mutex_);
  if (!start(*lanes_.front())) throw Error("Failed building the Runtime");
}

IoLanes::~IoLanes() {
  stop();
  lanes_.push_back(std::move(door_));
  if (kept_) {
    keep_until_exit(std::move(lanes_));
    return;
  }
  // What is queued on one lane may hold objects of another (a connection keeps the listener's
  // state alive): every lane drops its work before any of them is destroyed.
  for (auto& lane : lanes_) lane->context.shutdown();
}

bool IoLanes::start(Lane& lane) {
  if (lane.thread.joinable() || stopped_) return true;
  try {
    lane.thread = std::thread([&context = lane.context] {
      ask_for_short_slices();
      // A handler that throws must not take the lane down with it.
      for (;;) {
        try {
          context.run();
          return;
        } catch (const std::exception& e) {
          log::logger("core::runtime").error("lane worker caught: {}", e.what());
        }
      }
    });
    // Named, so that a look at the process's threads tells the lanes apart.
    pthread_setname_np(lane.thread.native_handle(), lane.name.c_str());
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

asio::any_io_executor IoLanes::lane(std::size_t index) {
  Lane& lane = *lanes_[index % lanes_.size()];
  const std::lock_guard lock(mutex_);
  if (start(lane)) return lane.context.get_executor();
  return lanes_.front()->context.get_executor();
}

asio::any_io_executor IoLanes::next() { return lane(turn_.fetch_add(1)); }

asio::any_io_executor IoLanes::door() {
  const std::lock_guard lock(mutex_);
  if (start(*door_)) return door_->context.get_executor();
  return lanes_.front()->context.get_executor();
}

bool IoLanes::awaited() const {
  return detail::BlockingInFlight::posting_to(door_->context) ||
         std::ranges::any_of(lanes_, [](const auto& lane) {
           return detail::BlockingInFlight::posting_to(lane->context);
         });
}

void IoLanes::keep() {
  kept_ = true;
  for (const auto& lane : lanes_) detail::BlockingInFlight::give_up(lane->context);
  detail::BlockingInFlight::give_up(door_->context);
}

void IoLanes::keep_until_exit(std::vector<std::unique_ptr<Lane>> lanes) {
  struct Kept {
    std::mutex mutex;
    std::vector<std::unique_ptr<Lane>> lanes;
  };
  static auto* kept = new Kept;  // never destroyed: what it holds outlives the process's end
  const std::lock_guard lock(kept->mutex);
  for (auto& lane : lanes) kept->lanes.push_back(std::move(lane));
}

void IoLanes::stop() {
  // Joined without the lock: a lane may be handing out another one as it stops.
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    const auto stop_lane = [&threads](Lane& lane) {
      lane.guard.reset();
      lane.context.stop();
      if (lane.thread.joinable()) threads.push_back(std::move(lane.thread));
    };
    for (auto& lane : lanes_) stop_lane(*lane);
    stop_lane(*door_);
  }
  for (auto& thread : threads) thread.join();
}

unsigned IoLanes::default_count() { return std::clamp(usable_cores() / 2, 1u, 4u); }

}  // namespace fernwick
