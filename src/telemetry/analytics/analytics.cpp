/*
 * Keeps the one analytics state of the process and starts its two tasks, the start event and the
 * websocket. configure_analytics() stores the wiring, start_analytics() takes it at its first
 * call, and follow_enable_telemetry() reaches the running socket through a weak pointer. The mutex
 * guards the shared slot only; spawning and stopping happen after it is released.
 */
#include "telemetry/analytics/analytics.h"

#include <memory>
#include <mutex>

#include "core/runtime.h"
#include "telemetry/analytics/analytics_socket.h"
#include "telemetry/analytics/start_event.h"

namespace fernwick::telemetry::analytics {
namespace {

struct ProcessAnalytics {
  std::mutex mutex;
  // Never null, so starting without configure_analytics() uses a default wiring.
  std::shared_ptr<const AnalyticsWiring> wiring = std::make_shared<AnalyticsWiring>();
  // The socket's task owns it: its timer and strand belong to the runtime's io_context, so it
  // must go with that context's tasks, not with this process-wide slot after the context.
  std::weak_ptr<AnalyticsSocket> socket;
  // Never cleared, so a socket that was stopped is not started again in this run.
  bool started = false;
};

ProcessAnalytics& process_analytics() {
  static ProcessAnalytics analytics;
  return analytics;
}

// Taken by value: the coroutine frame keeps the wiring alive while the event is being sent.
boost::asio::awaitable<void> start_event_task(std::shared_ptr<const AnalyticsWiring> wiring) {
  co_await send_analytics_start_event(*wiring);
}

boost::asio::awaitable<void> socket_task(std::shared_ptr<AnalyticsSocket> socket) {
  co_await socket->run();
}

}  // namespace

void configure_analytics(AnalyticsWiring wiring) {
  ProcessAnalytics& analytics = process_analytics();
  std::lock_guard lock(analytics.mutex);
  // Replaces the pointer, not the object, so a task already started keeps the wiring it was given.
  analytics.wiring = std::make_shared<const AnalyticsWiring>(std::move(wiring));
}

void start_analytics(boost::asio::any_io_executor executor) {
  ProcessAnalytics& analytics = process_analytics();
  std::shared_ptr<const AnalyticsWiring> wiring;
  std::shared_ptr<AnalyticsSocket> socket;
  {
    std::lock_guard lock(analytics.mutex);
    if (analytics.started) return;
    analytics.started = true;
    wiring = analytics.wiring;
    socket = std::make_shared<AnalyticsSocket>(executor, *wiring);
    analytics.socket = socket;
  }
  spawn_logged(executor, "analytics start event", start_event_task(wiring));
  spawn_logged(socket->executor(), "analytics websocket", socket_task(socket));
  wiring->socket_spawned();
}

void follow_enable_telemetry(bool enabled) {
  if (enabled) return;
  ProcessAnalytics& analytics = process_analytics();
  std::shared_ptr<AnalyticsSocket> socket;
  {
    std::lock_guard lock(analytics.mutex);
    // Null before the start and after the socket's task has ended; there is nothing to stop then.
    socket = analytics.socket.lock();
  }
  if (socket) socket->stop();
}

}  // namespace fernwick::telemetry::analytics
