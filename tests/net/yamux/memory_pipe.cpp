/*
 * Connects two Transport ends through a pair of in-memory byte queues and injects faults on
 * request. What one end writes is appended to a queue the other end reads, with a WakeSignal to
 * resume a waiting reader. Nothing is locked, so both ends must be used from one thread at a time.
 */
#include "memory_pipe.h"

#include "net/yamux/wake_signal.h"

namespace fernwick::net::yamux::test {
namespace {

namespace asio = boost::asio;

struct Direction {
  explicit Direction(const asio::any_io_executor& executor) : changed(executor) {}
  std::string bytes;
  bool closed = false;
  WakeSignal changed;
};

class PipeEnd final : public Transport {
 public:
  PipeEnd(std::shared_ptr<Direction> in, std::shared_ptr<Direction> out, PipeFaults faults)
      : in_(std::move(in)), out_(std::move(out)), faults_(faults) {}

  asio::awaitable<std::expected<std::string, TransportEnd>> read() override {
    // Checked before counting: with a limit of 2, reads one and two proceed and the third fails.
    if (faults_.fail_read_after && reads_ >= *faults_.fail_read_after) {
      co_return std::unexpected(TransportEnd{true, "injected read failure"});
    }
    ++reads_;
    while (in_->bytes.empty() && !in_->closed) co_await in_->changed.wait();
    // Reached with no bytes only after a close, so data written earlier is still delivered first.
    if (in_->bytes.empty()) co_return std::unexpected(TransportEnd{false, "pipe closed"});
    // The rest stays queued: 10 bytes with a read_chunk of 4 come out as 4, 4 and 2.
    const std::size_t n = std::min(in_->bytes.size(), faults_.read_chunk);
    std::string chunk = in_->bytes.substr(0, n);
    in_->bytes.erase(0, n);
    co_return chunk;
  }

  asio::awaitable<std::optional<std::string>> write(std::string bytes) override {
    if (faults_.fail_write_after && writes_ >= *faults_.fail_write_after) {
      co_return "injected write failure";
    }
    ++writes_;
    if (out_->closed) co_return "pipe closed";
    // Failed writes return earlier and leave no size behind. The queue has no limit, so a write
    // never waits.
    sizes.push_back(bytes.size());
    out_->bytes.append(bytes);
    out_->changed.notify();
    co_return std::nullopt;
  }

  void close() override {
    // Closes both directions, which wakes a read pending on either end.
    for (auto* direction : {in_.get(), out_.get()}) {
      direction->closed = true;
      direction->changed.notify();
    }
  }

  std::deque<std::size_t> sizes;

 private:
  std::shared_ptr<Direction> in_;
  std::shared_ptr<Direction> out_;
  PipeFaults faults_;
  std::size_t reads_ = 0;
  std::size_t writes_ = 0;
};

}  // namespace

MemoryPipe make_memory_pipe(const asio::any_io_executor& executor, PipeFaults a_faults,
                            PipeFaults b_faults) {
  auto a_to_b = std::make_shared<Direction>(executor);
  auto b_to_a = std::make_shared<Direction>(executor);
  // The queues are crossed: the one `a` reads is the one `b` writes.
  return {std::make_shared<PipeEnd>(b_to_a, a_to_b, a_faults),
          std::make_shared<PipeEnd>(a_to_b, b_to_a, b_faults)};
}

std::deque<std::size_t> write_sizes(const std::shared_ptr<Transport>& end) {
  // The cast is unchecked, so `end` must come from make_memory_pipe.
  return static_cast<PipeEnd&>(*end).sizes;
}

}  // namespace fernwick::net::yamux::test
