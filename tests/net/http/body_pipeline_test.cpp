#include "net/http/body_pipeline.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <semaphore>
#include <thread>

#include <gtest/gtest.h>

namespace fernwick::net::http {
namespace {

using namespace std::chrono_literals;

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A closed gate holds a stage until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Waits for on_room the way a paused transfer does.
class Room {
 public:
  void signal() {
    std::lock_guard lock(mutex_);
    ++signals_;
    changed_.notify_all();
  }
  bool wait_for(int signals, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return signals_ >= signals; });
  }
  int signals() {
    std::lock_guard lock(mutex_);
    return signals_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int signals_ = 0;
};

// Abandons the pipeline on a thread of its own while a function of the owner runs, held by
// `gate`: abandon() must wait for it, and return once it is let go.
::testing::AssertionResult abandon_waits_for(BodyPipeline& pipeline, Gate& gate) {
  std::atomic<bool> abandoned = false;
  std::jthread abandoning([&] {
    pipeline.abandon();
    abandoned = true;
  });
  std::this_thread::sleep_for(50ms);
  const bool waited = !abandoned;
  gate.open();
  abandoning.join();
  if (!waited) return ::testing::AssertionFailure() << "abandon() did not wait";
  if (!abandoned) return ::testing::AssertionFailure() << "abandon() did not return";
  return ::testing::AssertionSuccess();
}

// Each stage sees the whole body in order, announced or not, short or long, in pieces of any
// size, with the producer pausing whenever the ring is full.
TEST(BodyPipeline, BothStagesSeeTheWholeBodyInOrder) {
  struct Case {
    std::size_t size;
    bool announced;
  };
  const Case cases[] = {
      {100, true},
      {BodyPipeline::kPipelinedFrom, false},
      {BodyPipeline::kPipelinedFrom + 1, false},  // begins in place, ends on the workers
      {5u << 20, true},
      {7u << 20, false},
  };
  for (const auto& c : cases) {
    const std::string body = random_bytes(c.size, static_cast<unsigned>(c.size));
    std::string written, hashed;
    std::atomic<int> writer_threads = 0;
    const auto caller = std::this_thread::get_id();
    Room room;
    BodyPipeline pipeline(
        [&](std::string_view piece) {
          if (std::this_thread::get_id() != caller) ++writer_threads;
          written.append(piece);
          return std::optional<std::string>();
        },
        [&](std::string_view piece) {
          hashed.append(piece);
          return std::optional<std::string>();
        },
        [&] { room.signal(); });
    if (c.announced) pipeline.expect(c.size);
    std::mt19937 random(3);
    std::size_t at = 0;
    while (at < body.size()) {
      const int seen = room.signals();
      if (!pipeline.ready()) {
        ASSERT_TRUE(room.wait_for(seen + 1)) << c.size;
        continue;
      }
      const std::size_t piece = std::min<std::size_t>(body.size() - at, 1 + random() % 140000);
      ASSERT_FALSE(pipeline.take(std::string_view(body).substr(at, piece)));
      at += piece;
    }
    EXPECT_FALSE(pipeline.drain()) << c.size;
    EXPECT_EQ(written.size(), body.size()) << c.size;
    EXPECT_TRUE(written == body) << c.size;
    EXPECT_TRUE(hashed == body) << c.size;
    // Short bodies stay on the caller's thread; long ones leave it.
    EXPECT_EQ(writer_threads > 0, c.size > BodyPipeline::kPipelinedFrom) << c.size;
  }
}

// A stage that cannot keep up stops the producer after a bounded number of bytes, and frees it
// again once it has caught up by half the ring, not for every buffer it frees.
TEST(BodyPipeline, AFullRingPausesTheProducerUntilAStageCatchesUp) {
  std::counting_semaphore<> passes(0);
  Room room;
  std::atomic<std::uint64_t> written = 0;
  BodyPipeline pipeline(
      [&](std::string_view piece) {
        passes.acquire();
        written += piece.size();
        return std::optional<std::string>();
      },
      [](std::string_view) { return std::optional<std::string>(); }, [&] { room.signal(); });
  pipeline.expect(64u << 20);
  const std::string piece(64u << 10, 'p');
  std::uint64_t taken = 0;
  while (pipeline.ready() && taken < (64u << 20)) {
    ASSERT_FALSE(pipeline.take(piece));
    taken += piece.size();
  }
  // The ring and the buffer being filled, no more; the first buffer went over small.
  EXPECT_LE(taken, (BodyPipeline::kSlots + 1) * BodyPipeline::kSlotBytes + piece.size());
  EXPECT_GE(taken, (BodyPipeline::kSlots - 1) * BodyPipeline::kSlotBytes +
                       BodyPipeline::kFirstSlotBytes);
  EXPECT_EQ(room.signals(), 0);
  passes.release(BodyPipeline::kResumeWith - 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(room.signals(), 0);  // a few buffers free are not worth waking the transfer for
  passes.release();
  ASSERT_TRUE(room.wait_for(1));
  passes.release(1 << 20);
  EXPECT_TRUE(pipeline.ready());
  ASSERT_FALSE(pipeline.take(piece));
  taken += piece.size();
  EXPECT_FALSE(pipeline.drain());
  EXPECT_EQ(written.load(), taken);
}

// An output opened beside the request: short bodies written in place and long ones written
// beside both wait for it, and every byte still arrives in order. An output that cannot be
// opened ends the body with its text and nothing is written.
TEST(BodyPipeline, EveryWriteWaitsForTheOutputOpenedBeside) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{5u << 20}}) {
    for (const bool opens : {true, false}) {
      const std::string body = random_bytes(size, 11);
      std::atomic<bool> open = false;
      std::atomic<bool> early = false;
      std::string written, hashed;
      Room room;
      BodyPipeline pipeline(
          [&](std::string_view piece) {
            if (!open) early = true;
            written.append(piece);
            return std::optional<std::string>();
          },
          [&](std::string_view piece) {
            hashed.append(piece);
            return std::optional<std::string>();
          },
          [&] { room.signal(); });
      pipeline.open_beside([&]() -> std::optional<std::string> {
        std::this_thread::sleep_for(50ms);
        if (!opens) return "Failed to create mod.jar";
        open = true;
        return std::nullopt;
      });
      pipeline.expect(size);
      std::optional<std::string> refused;
      for (std::size_t at = 0; at < body.size() && !refused;) {
        const int seen = room.signals();
        if (!pipeline.ready()) {
          ASSERT_TRUE(room.wait_for(seen + 1)) << size;
          continue;
        }
        const std::size_t piece = std::min<std::size_t>(body.size() - at, 100000);
        refused = pipeline.take(std::string_view(body).substr(at, piece));
        at += piece;
      }
      const auto drained = pipeline.drain();
      EXPECT_FALSE(early.load()) << size;
      if (opens) {
        EXPECT_FALSE(refused) << size;
        EXPECT_FALSE(drained) << size;
        EXPECT_TRUE(written == body) << size;
        EXPECT_TRUE(hashed == body) << size;
      } else {
        EXPECT_EQ(drained, "Failed to create mod.jar") << size;
        EXPECT_EQ(refused, "Failed to create mod.jar") << size;
        EXPECT_TRUE(written.empty()) << size;
      }
    }
  }
}

// A stage that fails (a full disk) ends the body: a paused producer is woken to hear it, the
// next piece is refused with the failure, and draining answers it.
TEST(BodyPipeline, AStageFailureReachesTheProducer) {
  Gate gate;
  Room room;
  std::atomic<int> writes = 0;
  BodyPipeline pipeline(
      [&](std::string_view) -> std::optional<std::string> {
        gate.pass();
        if (++writes == 2) return "No space left on device";
        return std::nullopt;
      },
      [](std::string_view) { return std::optional<std::string>(); }, [&] { room.signal(); });
  pipeline.expect(64u << 20);
  const std::string piece(64u << 10, 'p');
  while (pipeline.ready()) ASSERT_FALSE(pipeline.take(piece));
  gate.open();
  ASSERT_TRUE(room.wait_for(1));
  std::optional<std::string> refused;
  for (int i = 0; i < 1000 && !refused; ++i) {
    if (pipeline.ready()) refused = pipeline.take(piece);
    if (!refused) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(refused, "No space left on device");
  EXPECT_EQ(pipeline.drain(), "No space left on device");
  EXPECT_EQ(writes.load(), 2);  // nothing is written after the failure
}

// Abandoning waits for a stage that is inside its function; no stage runs afterwards, so the
// file it writes can be removed at once.
TEST(BodyPipeline, AbandonWaitsForARunningStageAndStopsTheRest) {
  Gate gate;
  std::atomic<bool> inside = false;
  std::atomic<int> calls = 0;
  BodyPipeline pipeline(
      [&](std::string_view) {
        ++calls;
        inside = true;
        gate.pass();
        return std::optional<std::string>();
      },
      [](std::string_view) { return std::optional<std::string>(); }, [] {});
  pipeline.expect(64u << 20);
  const std::string piece(64u << 10, 'p');
  while (pipeline.ready()) ASSERT_FALSE(pipeline.take(piece));
  while (!inside) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(abandon_waits_for(pipeline, gate));
  const int after = calls.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls.load(), after);
  EXPECT_EQ(after, 1);
}

// The owner's on_room may still run when the transfer ends: abandoning waits for it, since the
// owner (and the function on_room calls) goes as soon as abandon() returns.
TEST(BodyPipeline, AbandonWaitsForOnRoomToReturn) {
  std::counting_semaphore<> passes(0);
  Gate gate;
  std::atomic<bool> inside = false;
  BodyPipeline pipeline(
      [&](std::string_view) {
        passes.acquire();
        return std::optional<std::string>();
      },
      [](std::string_view) { return std::optional<std::string>(); },
      [&] {
        inside = true;
        gate.pass();
      });
  pipeline.expect(64u << 20);
  const std::string piece(64u << 10, 'p');
  while (pipeline.ready()) ASSERT_FALSE(pipeline.take(piece));
  passes.release(1 << 20);
  while (!inside) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(abandon_waits_for(pipeline, gate));
}

}  // namespace
}  // namespace fernwick::net::http
