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

// The largest piece a transfer hands over (its receive buffer) on top of a full slot.
constexpr std::size_t kSlotCapacity = BodyPipeline::kSlotBytes + (128u << 10);

// Slot buffers between bodies: a long body would otherwise fault in fresh pages for the whole of
// its ring and give them back to the system at its end, body after body.
class SlotBuffers {
 public:
  static SlotBuffers& shared() {
    static auto* buffers = new SlotBuffers;
    return *buffers;
  }
  std::string take() {
    {
      std::lock_guard lock(mutex_);
      if (!kept_.empty()) {
        std::string buffer = std::move(kept_.back());
        kept_.pop_back();
        return buffer;
      }
    }
    std::string buffer;
    buffer.reserve(kSlotCapacity);
    return buffer;
  }
  void give(std::string buffer) {
    if (buffer.capacity() < kSlotCapacity || buffer.capacity() > 2 * kSlotCapacity) return;
    buffer.clear();
    std::lock_guard lock(mutex_);
    if (kept_.size() < kKept) kept_.push_back(std::move(buffer));
  }

 private:
  static constexpr std::size_t kKept = BodyPipeline::kSlots / 2;
  std::mutex mutex_;
  std::vector<std::string> kept_;
};

}  // namespace

struct BodyPipeline::Ring {
  std::array<Stage, kStages> stages;
  std::function<void()> on_room;
  Open open;             ///< until the write stage has run it
  bool opening = false;  ///< the output is not open yet: writes wait for it

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> buffers;            ///< filled, not yet passed by both stages
  std::uint64_t base = 0;                     ///< the number of buffers.front() in the body
  std::array<std::uint64_t, kStages> next{};  ///< the buffer each stage takes next
  std::array<bool, kStages> scheduled{};      ///< a task of the stage is queued or running
  std::array<bool, kStages> busy{};           ///< the stage is inside a function of the owner now
  std::vector<std::string> spare;
  bool paused = false;  ///< the producer was refused and waits for on_room
  bool stopped = false;
  std::optional<std::string> failure;

  ~Ring() { give_back(); }
  // Hands the buffers to the next body (with the lock held, or once nothing else uses them).
  void give_back() {
    for (auto& buffer : buffers) SlotBuffers::shared().give(std::move(buffer));
    for (auto& buffer : spare) SlotBuffers::shared().give(std::move(buffer));
    buffers.clear();
    spare.clear();
  }

  static void run_stage(const std::shared_ptr<Ring>& ring, std::size_t stage);
  void schedule(const std::shared_ptr<Ring>& self, std::size_t stage);
  void schedule_stages(const std::shared_ptr<Ring>& self);
  void fail(std::optional<std::string> failed);
  // Runs the owner's `open` (on the write stage, before its first piece).
  void open_output(std::unique_lock<std::mutex>& lock);
  // Resumes a paused producer. The stage counts as busy meanwhile: abandon() must not return,
  // and the owner go, while on_room runs.
  void resume_producer(std::unique_lock<std::mutex>& lock, std::size_t stage);
};

void BodyPipeline::Ring::resume_producer(std::unique_lock<std::mutex>& lock, std::size_t stage) {
  if (!std::exchange(paused, false)) return;
  busy[stage] = true;
  lock.unlock();
  on_room();
  lock.lock();
  busy[stage] = false;
  changed.notify_all();
}

void BodyPipeline::Ring::schedule(const std::shared_ptr<Ring>& self, std::size_t stage) {
  if (std::exchange(scheduled[stage], true)) return;
  body_workers().post([self, stage] { run_stage(self, stage); });
}

void BodyPipeline::Ring::fail(std::optional<std::string> failed) {
  if (!failure) failure = std::move(failed);
  stopped = true;
}

void BodyPipeline::Ring::open_output(std::unique_lock<std::mutex>& lock) {
  if (!stopped) {
    Open run = std::move(open);
    busy[0] = true;
    lock.unlock();
    auto failed = run();
    lock.lock();
    busy[0] = false;
    if (failed) fail(std::move(failed));
  }
  opening = false;
  changed.notify_all();
}

void BodyPipeline::Ring::schedule_stages(const std::shared_ptr<Ring>& self) {
  for (std::size_t stage = 0; stage < kStages; ++stage) schedule(self, stage);
}

void BodyPipeline::Ring::run_stage(const std::shared_ptr<Ring>& ring, std::size_t stage) {
  std::unique_lock lock(ring->mutex);
  if (stage == 0 && ring->opening) ring->open_output(lock);
  for (;;) {
    if (ring->stopped || ring->next[stage] == ring->base + ring->buffers.size()) {
      // A failure resumes the transfer, so that its next piece hears of it and ends it.
      if (ring->stopped) ring->resume_producer(lock, stage);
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
    if (failed) ring->fail(std::move(failed));
    while (!ring->buffers.empty() && ring->next[0] > ring->base && ring->next[1] > ring->base) {
      ring->buffers.front().clear();
      ring->spare.push_back(std::move(ring->buffers.front()));
      ring->buffers.pop_front();
      ++ring->base;
    }
    ring->changed.notify_all();
    if (ring->buffers.size() + kResumeWith <= kSlots) ring->resume_producer(lock, stage);
  }
}

BodyPipeline::BodyPipeline(Stage write, Stage hash, std::function<void()> on_room)
    : ring_(std::make_shared<Ring>()) {
  ring_->stages = {std::move(write), std::move(hash)};
  ring_->on_room = std::move(on_room);
}

BodyPipeline::~BodyPipeline() { abandon(); }

void BodyPipeline::open_beside(Open open) {
  std::lock_guard lock(ring_->mutex);
  ring_->open = std::move(open);
  ring_->opening = true;
  ring_->schedule(ring_, 0);
}

void BodyPipeline::expect(std::optional<std::uint64_t> length) {
  if (length && *length >= kPipelinedFrom) pipelined_ = true;
}

bool BodyPipeline::ready() {
  if (!pipelined_ || filling_.size() < (handed_over_ ? kSlotBytes : kFirstSlotBytes)) return true;
  return publish_filled();
}

std::optional<std::string> BodyPipeline::take(std::string_view bytes) {
  if (!pipelined_ && taken_ + bytes.size() <= kPipelinedFrom) {
    if (!opened_) {
      std::unique_lock lock(ring_->mutex);
      if (ring_->opening) ring_->changed.wait(lock, [&] { return !ring_->opening; });
      if (ring_->failure) return ring_->failure;
      opened_ = true;
    }
    for (const Stage& stage : ring_->stages) {
      if (auto failed = stage(bytes)) {
        std::lock_guard lock(ring_->mutex);
        ring_->fail(std::move(failed));
        return ring_->failure;
      }
    }
    taken_ += bytes.size();
    return std::nullopt;
  }
  pipelined_ = true;
  if (auto failed = failure()) return failed;
  // (An empty string still has room for a few bytes of its own.)
  if (filling_.capacity() < kSlotBytes) filling_ = SlotBuffers::shared().take();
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
  handed_over_ = true;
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
  ring_->changed.wait(
      lock, [&] { return !ring_->scheduled[0] && !ring_->scheduled[1] && !ring_->opening; });
  return ring_->failure;
}

void BodyPipeline::abandon() {
  std::unique_lock lock(ring_->mutex);
  ring_->stopped = true;
  ring_->paused = false;  // nothing is resumed once the owner has gone
  ring_->changed.wait(lock, [&] { return !ring_->busy[0] && !ring_->busy[1]; });
  ring_->give_back();
  SlotBuffers::shared().give(std::move(filling_));
  filling_.clear();
}

std::optional<std::string> BodyPipeline::failure() const {
  std::lock_guard lock(ring_->mutex);
  return ring_->failure;
}

}  // namespace fernwick::net::http
