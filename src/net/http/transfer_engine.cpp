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
  parked_.clear();
  incoming_.clear();
  curl_multi_cleanup(multi_);
}

void TransferEngine::start(std::unique_ptr<CurlTransfer> transfer, Handler handler,
                           const asio::execution_context& caller) {
  hand_in(Active{.transfer = std::move(transfer), .handler = std::move(handler)}, caller);
}

void TransferEngine::start_lane(std::unique_ptr<Lane> lane, Handler handler,
                                const asio::execution_context& caller) {
  hand_in(Active{.handler = std::move(handler), .lane = std::move(lane)}, caller);
}

void TransferEngine::hand_in(Active active, const asio::execution_context& caller) {
  const std::uint64_t id = active.id = next_id_.fetch_add(1);
  load_.fetch_add(1, std::memory_order_relaxed);
  auto slot = asio::get_associated_cancellation_slot(active.handler);
  if (slot.is_connected()) {
    slot.assign([weak = weak_from_this(), id](asio::cancellation_type) {
      if (auto engine = weak.lock()) engine->request_cancel(id);
    });
  }
  if (active.lane) {
    active.lane->feed->on_wakeable([weak = weak_from_this(), id] {
      if (auto engine = weak.lock()) engine->request_wake(id);
    });
  }
  active.in_flight = std::make_unique<fernwick::detail::BlockingInFlight>(caller);
  std::call_once(started_, [this] { thread_ = std::thread([this] { run(); }); });
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(active));
  }
  wake();
}

void TransferEngine::request_wake(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    wakes_.push_back(id);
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

void TransferEngine::request_resume(std::uint64_t id, std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    resumes_.emplace_back(id, generation);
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
    // A lane that has ended a request has its next one in the multi handle: send it now, not
    // after a poll that would only come back at once.
    for (int round = 0; collect_done() > 0 && round < 4; ++round)
      curl_multi_perform(multi_, &running);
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
  std::vector<std::pair<std::uint64_t, std::uint64_t>> resumes;
  std::vector<std::uint64_t> wakes;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queued_.store(0);
    incoming.swap(incoming_);
    cancels.swap(cancels_);
    resumes.swap(resumes_);
    wakes.swap(wakes_);
  }
  for (auto& active : incoming) {
    if (active.lane) {
      advance_lane(std::move(active));
    } else {
      add(std::move(active));
    }
  }
  for (auto id : cancels) cancel_on_thread(id);
  for (auto [id, generation] : resumes) resume_on_thread(id, generation);
  for (auto id : wakes) wake_on_thread(id);
  return true;
}

void TransferEngine::resume_on_thread(std::uint64_t id, std::uint64_t generation) {
  auto by_id = handles_by_id_.find(id);
  if (by_id == handles_by_id_.end()) return;  // ended meanwhile
  void* handle = by_id->second;
  Active& active = active_.at(handle);
  if (active.generation != generation) return;  // for a request of the lane that has ended
  active.transfer->resumed(std::chrono::steady_clock::now());
  // The library may hand over what it held back right here, and the sink may pause it again.
  curl_easy_pause(handle, CURLPAUSE_CONT);
}

void TransferEngine::wake_on_thread(std::uint64_t id) {
  auto parked = parked_.find(id);
  if (parked == parked_.end()) return;  // busy, or ended: it asks its feed anyway
  Active active = std::move(parked->second);
  parked_.erase(parked);
  advance_lane(std::move(active));
}

void TransferEngine::advance_lane(Active active) {
  Lane& lane = *active.lane;
  for (;;) {
    LaneRequest next;
    const LaneFeed::Next step = lane.feed->next(next);
    if (step == LaneFeed::Next::kDone) {
      complete(std::move(active), {}, HttpResponse{});
      return;
    }
    if (step == LaneFeed::Next::kWait) {
      const std::uint64_t id = active.id;
      parked_.emplace(id, std::move(active));
      return;
    }
    lane.first_address = std::move(next.request.url);
    next.request.url = lane.map ? lane.map->apply(lane.first_address) : lane.first_address;
    lane.first_url = next.request.url;
    lane.followed = 0;
    lane.hop = RedirectHop{std::move(next.request), lane.first_address};
    if (lane.settings.follow_redirects) {
      if (!lane.skipping) lane.skipping = std::make_shared<RedirectSkippingSink>(nullptr);
      lane.skipping->wrap(std::move(next.sink));
      lane.sink = lane.skipping;
    } else {
      lane.sink = std::move(next.sink);
    }
    auto failure = send_hop(active);
    if (!failure) {
      track(std::move(active));
      return;
    }
    lane.feed->ended(std::unexpected(std::move(*failure)));
  }
}

std::optional<TransferFailure> TransferEngine::send_hop(Active& active) {
  Lane& lane = *active.lane;
  ++active.generation;
  // A copy: the hop as sent stays for the redirect that may follow it.
  HttpRequest request = lane.hop->request;
  if (!active.transfer) {
    auto prepared = CurlTransfer::prepare(lane.settings, std::move(request), lane.sink);
    if (!prepared) return std::move(prepared.error());
    active.transfer = std::move(*prepared);
  } else if (auto bad = active.transfer->reuse(lane.settings, std::move(request), lane.sink)) {
    return bad;
  }
  active.transfer->set_resume(
      [weak = weak_from_this(), id = active.id, generation = active.generation] {
        if (auto engine = weak.lock()) engine->request_resume(id, generation);
      });
  if (auto refused = active.transfer->start(std::chrono::steady_clock::now())) {
    active.transfer->end(false);
    return refused;
  }
  if (curl_multi_add_handle(multi_, active.transfer->handle()) != CURLM_OK) {
    active.transfer->end(false);
    return TransferFailure{.message = "the transfer could not be started", .never_sent = true};
  }
  return std::nullopt;
}

void TransferEngine::track(Active active) {
  void* handle = active.transfer->handle();
  if (active.transfer->watched()) {
    ++watched_;
    next_watch_ = {};  // look at it with the next round
  }
  handles_by_id_.emplace(active.id, handle);
  active_.emplace(handle, std::move(active));
}

void TransferEngine::lane_transfer_ended(Active active, boost::system::error_code error,
                                         TransferResult result) {
  Lane& lane = *active.lane;
  if (error) {
    lane.feed->ended(std::unexpected(TransferFailure{.message = "cancelled"}));
    complete(std::move(active), error, HttpResponse{});
    return;
  }
  if (result && lane.settings.follow_redirects) {
    static const HostMap kNoMap;
    auto next = next_redirect_hop(*lane.hop, lane.first_address, result->status,
                                  result->headers, lane.map ? *lane.map : kNoMap);
    if (next && lane.followed == kMaxRedirects) {
      result = std::unexpected(too_many_redirects(result->status, lane.first_url));
    } else if (next) {
      ++lane.followed;
      lane.hop = std::move(*next);
      auto failure = send_hop(active);
      if (!failure) {
        track(std::move(active));
        return;
      }
      result = std::unexpected(std::move(*failure));
    }
  }
  // A redirect the lane does not follow is the end of its request: the sink must hear it now,
  // not when the next request takes its place.
  if (lane.skipping) lane.skipping->end_unfollowed();
  lane.feed->ended(std::move(result));
  advance_lane(std::move(active));
}

void TransferEngine::add(Active active) {
  void* handle = active.transfer->handle();
  active.transfer->set_resume([weak = weak_from_this(), id = active.id] {
    if (auto engine = weak.lock()) engine->request_resume(id, 0);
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
  if (active.lane) {
    lane_transfer_ended(std::move(active), error, std::move(result));
    return;
  }
  active.transfer.reset();
  complete(std::move(active), error, std::move(result));
}

void TransferEngine::cancel_on_thread(std::uint64_t id) {
  if (auto parked = parked_.find(id); parked != parked_.end()) {
    Active active = std::move(parked->second);
    parked_.erase(parked);
    complete(std::move(active), asio::error::operation_aborted, HttpResponse{});
    return;
  }
  auto by_id = handles_by_id_.find(id);
  if (by_id == handles_by_id_.end()) return;  // finished already
  end_transfer(by_id->second, asio::error::operation_aborted,
               std::unexpected(TransferFailure{.message = "cancelled"}));
}

std::size_t TransferEngine::collect_done() {
  std::size_t ended = 0;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* handle = message->easy_handle;
    const CURLcode code = message->data.result;
    auto it = active_.find(handle);
    if (it == active_.end()) continue;
    TransferResult result = it->second.transfer->finish(code);
    end_transfer(handle, {}, std::move(result));
    ++ended;
  }
  return ended;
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
