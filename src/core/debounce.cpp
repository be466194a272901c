#include "core/debounce.h"

#include <utility>

#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/steady_timer.hpp>

namespace fernwick {
namespace detail {

/// Whether a context can still take new work; false from the start of its destruction on.
struct ContextLife {
  std::mutex mutex;
  bool alive = true;
};

}  // namespace detail

namespace {

/// Shut down when its context is destroyed, before the context frees any of its services: from
/// then on no timer is started on it.
class ContextLifeService final : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;

  explicit ContextLifeService(asio::execution_context& context)
      : service(context), life(std::make_shared<detail::ContextLife>()) {}

  void shutdown() override {
    std::lock_guard lock(life->mutex);
    life->alive = false;
  }

  const std::shared_ptr<detail::ContextLife> life;
};

}  // namespace

std::shared_ptr<Debounce> Debounce::create(asio::any_io_executor executor,
                                           std::chrono::milliseconds delay,
                                           std::function<void()> action) {
  return std::shared_ptr<Debounce>(new Debounce(std::move(executor), delay, std::move(action)));
}

Debounce::Debounce(asio::any_io_executor executor, std::chrono::milliseconds delay,
                   std::function<void()> action)
    : executor_(asio::prefer(std::move(executor), asio::execution::outstanding_work.untracked)),
      context_life_(
          asio::use_service<ContextLifeService>(asio::query(executor_, asio::execution::context))
              .life),
      delay_(delay),
      action_(std::move(action)) {}

void Debounce::trigger() {
  std::lock_guard lock(mutex_);
  if (stopped_ || pending_) return;
  std::lock_guard life_lock(context_life_->mutex);
  if (!context_life_->alive) return;
  pending_ = true;
  auto timer = std::make_shared<asio::steady_timer>(executor_, delay_);
  timer->async_wait([timer, self = shared_from_this()](boost::system::error_code error) {
    if (!error) self->run();
  });
}

void Debounce::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

void Debounce::run() {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  pending_ = false;
  action_();
}

}  // namespace fernwick
