#include "net/http/transfer_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/system_executor.hpp>

namespace fernwick::net::http::detail {
namespace asio = boost::asio;

namespace {

// Longest sleep of the thread between two looks at its queue; the queue wakes it earlier.
constexpr int kPollMillis = 1000;

void global_init() {
  static const bool kDone = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)kDone;
}

}  // namespace

TransferEngine::TransferEngine() {
  global_init();
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);
}

TransferEngine::~TransferEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  // The thread never holds the engine: completions run on the awaiting side's executor, so the
  // last handle is always let go elsewhere and joining cannot wait on itself.
  if (thread_.joinable()) thread_.join();
  for (auto& [handle, active] : active_) curl_multi_remove_handle(multi_, handle);
  active_.clear();
  incoming_.clear();
  curl_multi_cleanup(multi_);
}

void TransferEngine::start(std::unique_ptr<CurlTransfer> transfer, Handler handler,
                           const asio::execution_context& caller) {
  const std::uint64_t id = next_id_.fetch_add(1);
  load_.fetch_add(1, std::memory_order_relaxed);
  auto slot = asio::get_associated_cancellation_slot(handler);
  if (slot.is_connected()) {
    slot.assign([weak = weak_from_this(), id](asio::cancellation_type) {
      if (auto engine = weak.lock()) engine->request_cancel(id);
    });
  }
  std::call_once(started_, [this] { thread_ = std::thread([this] { run(); }); });
  auto in_flight = std::make_unique<fernwick::detail::BlockingInFlight>(caller);
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back({id, std::move(transfer), std::move(handler), std::move(in_flight)});
  }
  wake();
}

void TransferEngine::request_cancel(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    cancels_.push_back(id);
  }
  wake();
}

void TransferEngine::request_resume(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    resumes_.push_back(id);
  }
  wake();
}

void TransferEngine::wake() {
  // Either the thread sees the command before it waits, or this sees it waiting: both orders
  // are sequentially consistent, so a command never waits out a whole poll.
  queued_.fetch_add(1);
  if (waiting_.load()) curl_multi_wakeup(multi_);
}

void TransferEngine::run() {
  int wait = kPollMillis;
  while (take_commands()) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    collect_done();
    if (watched_ > 0) wait = watch_transfers();
    waiting_.store(true);
    if (queued_.load() == 0)
      curl_multi_poll(multi_, nullptr, 0, watched_ > 0 ? wait : kPollMillis, nullptr);
    waiting_.store(false);
  }
}

bool TransferEngine::take_commands() {
  std::vector<Active> incoming;
  std::vector<std::uint64_t> cancels;
  std::vector<std::uint64_t> resumes;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queued_.store(0);
    incoming.swap(incoming_);
    cancels.swap(cancels_);
    resumes.swap(resumes_);
  }
  for (auto& active : incoming) add(std::move(active));
  for (auto id : cancels) cancel_on_thread(id);
  for (auto id : resumes) resume_on_thread(id);
  return true;
}

void TransferEngine::resume_on_thread(std::uint64_t id) {
  auto by_id = handles_by_id_.find(id);
  if (by_id == handles_by_id_.end()) return;  // ended meanwhile
  void* handle = by_id->second;
  active_.at(handle).transfer->resumed(std::chrono::steady_clock::now());
  // The library may hand over what it held back right here, and the sink may pause it again.
  curl_easy_pause(handle, CURLPAUSE_CONT);
}

void TransferEngine::add(Active active) {
  void* handle = active.transfer->handle();
  active.transfer->set_resume([weak = weak_from_this(), id = active.id] {
    if (auto engine = weak.lock()) engine->request_resume(id);
  });
  if (auto refused = active.transfer->start(std::chrono::steady_clock::now())) {
    active.transfer->end(false);
    complete(std::move(active), {}, std::unexpected(std::move(*refused)));
    return;
  }
  if (curl_multi_add_handle(multi_, handle) != CURLM_OK) {
    active.transfer->end(false);
    complete(std::move(active), {},
             std::unexpected(TransferFailure{.message = "the transfer could not be started",
                                             .never_sent = true}));
    return;
  }
  if (active.transfer->watched()) {
    ++watched_;
    next_watch_ = {};  // look at it with the next round
  }
  handles_by_id_.emplace(active.id, handle);
  active_.emplace(handle, std::move(active));
}

void TransferEngine::end_transfer(void* handle, boost::system::error_code error,
                                  TransferResult result) {
  auto it = active_.find(handle);
  curl_multi_remove_handle(multi_, handle);
  Active active = std::move(it->second);
  active_.erase(it);
  handles_by_id_.erase(active.id);
  if (active.transfer->watched()) --watched_;
  active.transfer->end(!error && result.has_value());
  active.transfer.reset();
  complete(std::move(active), error, std::move(result));
}

void TransferEngine::cancel_on_thread(std::uint64_t id) {
  auto by_id = handles_by_id_.find(id);
  if (by_id == handles_by_id_.end()) return;  // finished already
  end_transfer(by_id->second, asio::error::operation_aborted,
               std::unexpected(TransferFailure{.message = "cancelled"}));
}

void TransferEngine::collect_done() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* handle = message->easy_handle;
    const CURLcode code = message->data.result;
    auto it = active_.find(handle);
    if (it == active_.end()) continue;
    TransferResult result = it->second.transfer->finish(code);
    end_transfer(handle, {}, std::move(result));
  }
}

int TransferEngine::watch_transfers() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_watch_) {
    return static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(next_watch_ - now).count());
  }
  std::chrono::milliseconds interval{kPollMillis};
  std::vector<std::pair<void*, TransferFailure>> ended;
  for (const auto& [handle, active] : active_) {
    if (!active.transfer->watched()) continue;
    interval = std::min(interval, active.transfer->watch_interval());
    if (auto failure = active.transfer->watch(now)) ended.emplace_back(handle, std::move(*failure));
  }
  for (auto& [handle, failure] : ended)
    end_transfer(handle, {}, std::unexpected(std::move(failure)));
  next_watch_ = now + interval;
  return static_cast<int>(interval.count());
}

// Resumes the awaiting operation on its own executor, never on this thread.
void TransferEngine::complete(Active active, boost::system::error_code error,
                              TransferResult result) {
  load_.fetch_sub(1, std::memory_order_relaxed);
  // Tracked work, so that the handler's io_context cannot finish running, and be destroyed, while
  // this thread still holds its executor: a plain copy let go here after the handler ran freed
  // the strand of a context that was already gone.
  auto executor =
      asio::prefer(asio::get_associated_executor(active.handler, asio::system_executor()),
                   asio::execution::outstanding_work.tracked);
  // The engine thread runs no executor, so dispatching queues the call on the handler's own.
  asio::dispatch(
      executor, [handler = std::move(active.handler), error, result = std::move(result)]() mutable {
        std::move(handler)(error, std::move(result));
      });
}

}  // namespace fernwick::net::http::detail
