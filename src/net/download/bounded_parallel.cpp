/*
 * Runs numbered coroutines through a fixed set of workers. The workers draw indexes from one
 * Shared state, while the coordinator sleeps on a timer that each ending worker cancels, and
 * rethrows the first failure once none is running. Everything touches that state on one strand, so
 * it needs no lock.
 */
#include "net/download/bounded_parallel.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace fernwick::net::download {
namespace asio = boost::asio;

namespace {

using Strand = asio::strand<asio::any_io_executor>;

struct Shared {
  explicit Shared(Strand strand) : strand(strand), wake(strand) {}
  Strand strand;
  asio::steady_timer wake;  // cancelled whenever a worker ends
  std::size_t next = 0;
  std::size_t running = 0;
  std::exception_ptr failure;
};

asio::awaitable<void> worker(std::shared_ptr<Shared> shared, std::size_t count,
                             const std::function<asio::awaitable<void>(std::size_t)>& work) {
  while (shared->next < count) {
    // Taken and advanced before the co_await, so no two workers get the same index.
    const std::size_t index = shared->next++;
    try {
      co_await work(index);
    } catch (...) {
      // Later exceptions are dropped, and the worker goes on with the next index.
      if (!shared->failure) shared->failure = std::current_exception();
    }
  }
}

asio::awaitable<void> run_bounded_on_strand(
    Strand strand, std::size_t count, std::size_t limit,
    std::function<asio::awaitable<void>(std::size_t)> work) {
  // Stopping is the callers' business (their cancel tokens); a cancelled parent must not make the
  // wait below complete over and over while the workers wait for this strand.
  co_await asio::this_coro::reset_cancellation_state(
      [](asio::cancellation_type) { return asio::cancellation_type::none; });
  auto shared = std::make_shared<Shared>(strand);
  // The timer never expires by itself; a wait ends through cancel, and the loop below then checks
  // the count again.
  shared->wake.expires_at(asio::steady_timer::time_point::max());
  // Three items with a limit of 8 start three workers; a limit of 0 counts as 1.
  const std::size_t workers = std::min(count, std::max<std::size_t>(limit, 1));
  shared->running = workers;
  for (std::size_t i = 0; i < workers; ++i) {
    // Workers hold `work` by reference, so this coroutine must not end before all of them have.
    asio::co_spawn(shared->strand, worker(shared, count, work), [shared](std::exception_ptr) {
      --shared->running;
      shared->wake.cancel();
    });
  }
  while (shared->running > 0) co_await shared->wake.async_wait(asio::as_tuple(asio::use_awaitable));
  if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace

asio::awaitable<void> for_each_bounded(std::size_t count, std::size_t limit,
                                       std::function<asio::awaitable<void>(std::size_t)> work) {
  if (count == 0) co_return;
  const Strand strand(co_await asio::this_coro::executor);
  co_await asio::co_spawn(strand, run_bounded_on_strand(strand, count, limit, std::move(work)),
                          asio::use_awaitable);
}

}  // namespace fernwick::net::download
