#include "net/http/body_pipeline.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "core/blocking_pool.h"

namespace fernwick::net::http {

namespace {

// Threads of the write and hash stages of every download, apart from the blocking pool, so
// that a transfer thread waiting for its last buffers never queues behind unrelated disk work.
BlockingPool& body_workers() {
  static auto* pool = new BlockingPool(8, std::chrono::seconds(10));
  return *pool;
}

constexpr std::size_t kStages = 2;

}  // namespace

struct BodyPipeline::Ring {
  std::array<Stage, kStages> stages;
  std::function<void()> on_room;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> buffers;            ///< filled, not yet passed by both stages
  std::uint64_t base = 0;                     ///< the number of buffers.front() in the body
  std::array<std::uint64_t, kStages> next{};  ///< the buffer each stage takes next
  std::array<bool, kStages> scheduled{};      ///< a task of the stage is queued or running
  std::array<bool, kStages> busy{};           ///< the stage is inside its function now
  std::vector<std::string> spare;
  bool paused = false;  ///< the producer was refused and waits for on_room
  bool stopped = false;
  std::optional<std::string> failure;

  static void run_stage(const std::shared_ptr<Ring>& ring, std::size_t stage);
  void schedule_stages(const std::shared_ptr<Ring>& self);
};

void BodyPipeline::Ring::schedule_stages(const std::shared_ptr<Ring>& self) {
  for (std::size_t stage = 0; stage < kStages; ++stage) {
    if (std::exchange(scheduled[stage], true)) continue;
    body_workers().post([self, stage] { run_stage(self, stage); });
  }
}

void BodyPipeline::Ring::run_stage(const std::shared_ptr<Ring>& ring, std::size_t stage) {
  std::unique_lock lock(ring->mutex);
  for (;;) {
    if (ring->stopped || ring->next[stage] == ring->base + ring->buffers.size()) {
      ring->scheduled[stage] = false;
      ring->changed.notify_all();
      return;
    }
    // A deque keeps its elements in place when others are added at the back, and this one is
    // only removed once every stage has passed it.
    const std::string& piece = ring->buffers[ring->next[stage] - ring->base];
    ring->busy[stage] = true;
    lock.unlock();
    auto failed = ring->stages[stage](piece);
    lock.lock();
    ring->busy[stage] = false;
    ++ring->next[stage];
    if (failed && !ring->failure) {
      ring->failure = std::move(failed);
      ring->stopped = true;
    }
    bool room = false;
    while (!ring->buffers.empty() && ring->next[0] > ring->base && ring->next[1] > ring->base) {
      ring->buffers.front().clear();
      ring->spare.push_back(std::move(ring->buffers.front()));
      ring->buffers.pop_front();
      ++ring->base;
      room = true;
    }
    ring->changed.notify_all();
    // A failure resumes the transfer too, so that its next piece hears of it and ends it.
    if ((room || ring->stopped) && std::exchange(ring->paused, false)) {
      lock.unlock();
      ring->on_room();
      lock.lock();
    }
  }
}

BodyPipeline::BodyPipeline(Stage write, Stage hash, std::function<void()> on_room)
    : ring_(std::make_shared<Ring>()) {
  ring_->stages = {std::move(write), std::move(hash)};
  ring_->on_room = std::move(on_room);
}

BodyPipeline::~BodyPipeline() { abandon(); }

void BodyPipeline::expect(std::optional<std::uint64_t> length) {
  if (length && *length >= kPipelinedFrom) pipelined_ = true;
}

bool BodyPipeline::ready() {
  if (!pipelined_ || filling_.size() < kSlotBytes) return true;
  return publish_filled();
}

std::optional<std::string> BodyPipeline::take(std::string_view bytes) {
  if (!pipelined_ && taken_ + bytes.size() <= kPipelinedFrom) {
    for (const Stage& stage : ring_->stages) {
      if (auto failed = stage(bytes)) {
        std::lock_guard lock(ring_->mutex);
        if (!ring_->failure) ring_->failure = std::move(failed);
        ring_->stopped = true;
        return ring_->failure;
      }
    }
    taken_ += bytes.size();
    return std::nullopt;
  }
  pipelined_ = true;
  if (auto failed = failure()) return failed;
  if (filling_.capacity() == 0) filling_.reserve(kSlotBytes + bytes.size());
  filling_.append(bytes);
  taken_ += bytes.size();
  return std::nullopt;
}

// Hands the filled buffer to the stages when a slot is free; otherwise marks the producer as
// waiting for room.
bool BodyPipeline::publish_filled() {
  std::lock_guard lock(ring_->mutex);
  if (ring_->stopped) return true;  // the next take() answers the failure
  if (ring_->buffers.size() >= kSlots) {
    ring_->paused = true;
    return false;
  }
  ring_->buffers.push_back(std::move(filling_));
  filling_.clear();
  if (!ring_->spare.empty()) {
    filling_ = std::move(ring_->spare.back());
    ring_->spare.pop_back();
  }
  ring_->schedule_stages(ring_);
  return true;
}

std::optional<std::string> BodyPipeline::drain() {
  std::unique_lock lock(ring_->mutex);
  if (!filling_.empty() && !ring_->stopped) {
    ring_->buffers.push_back(std::move(filling_));
    filling_.clear();
    ring_->schedule_stages(ring_);
  }
  ring_->changed.wait(lock, [&] { return !ring_->scheduled[0] && !ring_->scheduled[1]; });
  return ring_->failure;
}

void BodyPipeline::abandon() {
  std::unique_lock lock(ring_->mutex);
  ring_->stopped = true;
  ring_->changed.wait(lock, [&] { return !ring_->busy[0] && !ring_->busy[1]; });
  ring_->buffers.clear();
  ring_->spare.clear();
  filling_.clear();
}

std::optional<std::string> BodyPipeline::failure() const {
  std::lock_guard lock(ring_->mutex);
  return ring_->failure;
}

}  // namespace fernwick::net::http
