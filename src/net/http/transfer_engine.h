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
#include "net/http/host_map.h"
#include "net/http/redirect.h"
#include "net/http/transfer.h"
#include "net/http/transfer_lane.h"

namespace fernwick::net::http::detail {

/// The engine's side of a lane: the client's settings it started with, its feed, and the hop
/// of the request it sends now.
struct Lane {
  ClientSettings settings;
  std::shared_ptr<const HostMap> map;  ///< may be null
  std::shared_ptr<LaneFeed> feed;
  std::shared_ptr<ResponseSink> sink;  ///< the request's, behind `skipping` when redirects count
  std::shared_ptr<RedirectSkippingSink> skipping;
  std::optional<RedirectHop> hop;
  std::string first_address;  ///< what the feed asked for, before the host map
  std::string first_url;      ///< the same through the host map, for the redirect text
  int followed = 0;
};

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
  /// Hands a lane to the thread, which sends its feed's requests one after another on one
  /// handle; the handler hears the end of the lane (its result carries nothing). A
  /// cancellation of the handler's slot ends the request under way and the lane.
  void start_lane(std::unique_ptr<Lane> lane, Handler handler,
                  const boost::asio::execution_context& caller);

  /// Transfers and lanes handed in and not yet completed.
  [[nodiscard]] std::size_t load() const { return load_.load(std::memory_order_relaxed); }

 private:
  struct Active {
    std::uint64_t id = 0;
    std::unique_ptr<CurlTransfer> transfer;  ///< a lane's current request (or none yet)
    Handler handler;
    // Counted until the outcome is handed to the handler's executor: a runtime going away waits
    // for it (or leaves its context be) instead of destroying a context this thread still posts to.
    std::unique_ptr<fernwick::detail::BlockingInFlight> in_flight;
    std::unique_ptr<Lane> lane;    ///< set for a lane
    std::uint64_t generation = 0;  ///< a lane's requests so far: a resume of an earlier one is late
  };

  /// Numbers a transfer or a lane, ties its cancellation (and a lane's wake) to the number and
  /// queues it for the thread.
  void hand_in(Active active, const boost::asio::execution_context& caller);
  void run();
  bool take_commands();
  void add(Active active);
  void cancel_on_thread(std::uint64_t id);
  /// Ends the transfers the library reports done; answers how many.
  std::size_t collect_done();
  /// Ends the watched transfers that stalled or were abandoned; answers how long the thread
  /// may sleep before it looks again.
  int watch_transfers();
  void request_cancel(std::uint64_t id);
  void request_resume(std::uint64_t id, std::uint64_t generation);
  void resume_on_thread(std::uint64_t id, std::uint64_t generation);
  void request_wake(std::uint64_t id);
  void wake_on_thread(std::uint64_t id);
  /// Asks the lane's feed for its next request and sends it; parks the lane when the feed has
  /// none yet, completes it when the feed is done.
  void advance_lane(Active active);
  /// Sends the lane's current hop; why not, when it cannot be sent.
  std::optional<TransferFailure> send_hop(Active& active);
  /// Registers a transfer that is in the multi handle now.
  void track(Active active);
  /// The lane's request ended: a redirect is followed, anything else goes to the feed.
  void lane_transfer_ended(Active active, boost::system::error_code error, TransferResult result);
  /// Takes a transfer out of the multi handle and hands back `result` (or `error`).
  void end_transfer(void* handle, boost::system::error_code error, TransferResult result);
  void complete(Active active, boost::system::error_code error, TransferResult result);
  /// Wakes the thread from its wait, unless it is busy and will look at its queue anyway.
  void wake();

  void* multi_ = nullptr;  // CURLM*
  std::mutex mutex_;
  std::vector<Active> incoming_;
  std::vector<std::uint64_t> cancels_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> resumes_;  ///< id, generation
  std::vector<std::uint64_t> wakes_;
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
  std::unordered_map<std::uint64_t, Active> parked_;  ///< lanes waiting for their feed
  std::size_t watched_ = 0;  ///< active transfers with a stall limit or an abandon check
  std::chrono::steady_clock::time_point next_watch_{};
};

}  // namespace fernwick::net::http::detail
