/*
 * Keeps a websocket open for as long as telemetry is enabled and drops what arrives on it. run()
 * loops over connect_once(), which answers why a connection ended, and sleeps between attempts for
 * a delay set by next_delay(). Each connection has a watchdog that aborts it after too long a
 * silence. stop() sets stopped_ and posts to the strand, which wakes the sleep or aborts the
 * current connection.
 */
#include "telemetry/analytics/analytics_socket.h"

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "net/websocket/reconnect_jitter.h"
#include "telemetry/analytics/analytics_log.h"
#include "telemetry/analytics/hardware_id.h"

namespace fernwick::telemetry::analytics {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
// Hands errors back as values, so a cancelled timer wait resumes its coroutine normally instead of
// throwing.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// What one connection shares with its silence watchdog (all on the strand).
struct Silence {
  explicit Silence(asio::any_io_executor executor) : timer(std::move(executor)) {}
  asio::steady_timer timer;
  // Starts at the time of construction, so a new connection gets the full limit before its first
  // message.
  Clock::time_point last_heard = Clock::now();
  bool silent = false;
  bool over = false;
};

// Drops the connection once nothing has arrived for `limit`.
asio::awaitable<void> watch_silence(std::shared_ptr<Silence> silence,
                                    std::shared_ptr<net::websocket::WebSocket> socket,
                                    std::chrono::milliseconds limit) {
  while (!silence->over) {
    // Arriving messages only move last_heard and leave the timer alone. With a limit of 30 s and a
    // message at 20 s, the timer fires at 30 s, finds the deadline now at 50 s and sleeps again
    // until then.
    silence->timer.expires_at(silence->last_heard + limit);
    co_await silence->timer.async_wait(kNoThrow);
    if (silence->over) co_return;
    if (Clock::now() >= silence->last_heard + limit) {
      silence->silent = true;
      socket->abort();
      co_return;
    }
  }
}

}  // namespace

// Doubles the delay after a short connection, up to largest_delay: with a largest of 60 s, 40 s
// becomes 60 s. A connection that lived longer than long_lived brings it back to first_delay.
std::chrono::milliseconds next_delay(std::chrono::milliseconds previous,
                                     std::chrono::nanoseconds lived,
                                     const AnalyticsWiring& wiring) {
  if (lived > wiring.long_lived) return wiring.first_delay;
  return std::min(previous * 2, wiring.largest_delay);
}

AnalyticsSocket::AnalyticsSocket(asio::any_io_executor executor, AnalyticsWiring wiring)
    : strand_(asio::make_strand(std::move(executor))),
      wiring_(std::move(wiring)),
      pause_(strand_) {}

// The flag is set before the post, so run() sees it once the cancelled wait or the aborted read
// returns. The handler holds a shared pointer, so the object must be owned by one and outlives its
// task until the handler has run.
void AnalyticsSocket::stop() {
  stopped_ = true;
  asio::post(strand_, [self = shared_from_this()] {
    self->pause_.cancel();
    if (self->current_) self->current_->abort();
  });
}

// Answers the text to log for a failure, or nothing when the server closed the connection.
asio::awaitable<std::optional<std::string>> AnalyticsSocket::connect_once() {
  net::websocket::ConnectOptions options;
  options.url = wiring_.socket_address;
  options.proxy = wiring_.proxy();
  options.host_map = wiring_.host_map;
  const auto cpu = platform::read_cpu_facts(wiring_.sources.cpuinfo);
  auto id = hardware_id(platform::read_machine_id(wiring_.sources.machine_id),
                        cpu ? cpu->physical_cores : 2, wiring_.device_id_key);
  if (id) {
    options.headers.emplace_back("X-Launcher-HWID", *id);
  } else {
    analytics_log().warn("analytics: {}, connecting without a device id", id.error());
  }
  auto opened = co_await net::websocket::WebSocket::connect(std::move(options));
  if (!opened) {
    const bool upgrade = opened.error().stage == net::websocket::ConnectFailure::Stage::kUpgrade;
    co_return (upgrade ? "websocket upgrade failed: " : "websocket connect failed: ") +
        opened.error().message;
  }
  current_ = *opened;
  // stop() may have run while the connect was pending and current_ was still null; its handler had
  // nothing to abort then.
  if (stopped_) current_->abort();
  auto silence = std::make_shared<Silence>(strand_);
  // Control frames do not come out of read(), so without this a connection that only exchanges
  // pings would count as silent.
  current_->on_control([silence](net::websocket::ControlFrame, std::string_view) {
    silence->last_heard = Clock::now();
  });
  spawn_logged(strand_, "analytics silence watch",
               watch_silence(silence, current_, wiring_.silence));
  std::optional<net::websocket::StreamEnd> end;
  for (;;) {
    auto message = co_await current_->read();  // every message is dropped unread
    if (!message) {
      end = message.error();
      break;
    }
    silence->last_heard = Clock::now();
  }
  // Set before the cancel, so the watchdog sees it on waking and ends instead of waiting again.
  silence->over = true;
  silence->timer.cancel();
  current_.reset();
  // Checked before end, because the watchdog's abort also ends the read and would otherwise be
  // logged as a plain websocket error.
  if (silence->silent) {
    co_return fmt::format(
        "websocket silent for {}s, reconnecting",
        std::chrono::duration_cast<std::chrono::seconds>(wiring_.silence).count());
  }
  if (end->closed) co_return std::nullopt;
  co_return fmt::format("websocket error: {}", end->message);
}

asio::awaitable<void> AnalyticsSocket::run() {
  auto delay = wiring_.first_delay;
  for (;;) {
    // Telemetry is asked about before each attempt, so switching it off also ends the loop at the
    // next round.
    if (stopped_ || !wiring_.telemetry_enabled()) co_return;
    const auto started = Clock::now();
    const auto ended = co_await connect_once();
    // A connection ended by stop() is not logged as a failure.
    if (stopped_) co_return;
    if (ended) {
      analytics_log().warn("analytics: {}", *ended);
    } else {
      analytics_log().info("analytics: websocket closed by server");
    }
    // Doubled before the first pause too: with a first_delay of 1 s, short connections are
    // followed by delays of 2, 4 and 8 s before jitter.
    delay = next_delay(delay, Clock::now() - started, wiring_);
    pause_.expires_after(
        wiring_.pause(delay, net::websocket::reconnect_jitter(std::chrono::system_clock::now())));
    co_await pause_.async_wait(kNoThrow);
  }
}

}  // namespace fernwick::telemetry::analytics
