#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/system/error_code.hpp>

#include "core/runtime.h"
#include "net/http/curl_transfer.h"
#include "net/http/transfer.h"

namespace fernwick::net::http::detail {

/// One thread that drives all transfers of a client through one multi handle of the transfer
/// library, so they share its connections, its DNS cache and HTTP/2 multiplexing. Awaiting
/// coroutines hand transfers in and are resumed on their own executors with the outcome.
///
/// The thread starts with the first transfer and ends when the engine is destroyed, which is
/// when the last client handle and the last transfer in flight have let go of it.
class TransferEngine : public std::enable_shared_from_this<TransferEngine> {
 public:
  /// Completion of one transfer: an operation_aborted error when the awaiting operation was
  /// cancelled, otherwise the transfer's outcome.
  using Handler =
      boost::asio::any_completion_handler<void(boost::system::error_code, TransferResult)>;

  TransferEngine();
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  /// Hands a prepared transfer to the thread. A cancellation of the handler's slot removes it.
  /// `caller` is the context of the handler's executor, where the outcome goes: counted in
  /// flight against it, so that a runtime which goes first keeps it.
  void start(std::unique_ptr<CurlTransfer> transfer, Handler handler,
             const boost::asio::execution_context& caller);

  /// Transfers handed in and not yet completed.
  [[nodiscard]] std::size_t load() const { return load_.load(std::memory_order_relaxed); }

 private:
  struct Active {
    std::uint64_t id = 0;
    std::unique_ptr<CurlTransfer> transfer;
    Handler handler;
    // Counted until the outcome is handed to the handler's executor: a runtime going away waits
    // for it (or leaves its context be) instead of destroying a context this thread still posts to.
    std::unique_ptr<fernwick::detail::BlockingInFlight> in_flight;
  };

  void run();
  bool take_commands();
  void add(Active active);
  void cancel_on_thread(std::uint64_t id);
  void collect_done();
  /// Ends the watched transfers that stalled or were abandoned; answers how long the thread
  /// may sleep before it looks again.
  int watch_transfers();
  void request_cancel(std::uint64_t id);
  void request_resume(std::uint64_t id);
  void resume_on_thread(std::uint64_t id);
  /// Takes a transfer out of the multi handle and hands back `result` (or `error`).
  void end_transfer(void* handle, boost::system::error_code error, TransferResult result);
  void complete(Active active, boost::system::error_code error, TransferResult result);
  /// Wakes the thread from its wait, unless it is busy and will look at its queue anyway.
  void wake();

  void* multi_ = nullptr;  // CURLM*
  std::mutex mutex_;
  std::vector<Active> incoming_;
  std::vector<std::uint64_t> cancels_;
  std::vector<std::uint64_t> resumes_;
  bool stopping_ = false;
  std::once_flag started_;
  std::thread thread_;
  std::atomic<std::uint64_t> next_id_{1};
  std::atomic<std::size_t> load_{0};
  // Commands handed in and not yet taken, and whether the thread waits for the network: a
  // command needs a wake-up call only then (one system call saved per transfer while busy).
  std::atomic<std::size_t> queued_{0};
  std::atomic<bool> waiting_{false};

  // Owned by the thread.
  std::unordered_map<void*, Active> active_;
  std::unordered_map<std::uint64_t, void*> handles_by_id_;
  std::size_t watched_ = 0;  ///< active transfers with a stall limit or an abandon check
  std::chrono::steady_clock::time_point next_watch_{};
};

}  // namespace fernwick::net::http::detail
