/*
 * Runs all Discord traffic on one background thread, so callers only queue requests. send() adds
 * to a bounded queue, and run() takes requests out in order and connects, shows a status or
 * clears. mutex_ guards the queue and the closed_ and gone_ flags, with wake_ signalling changes
 * to them; connection_ is used by the worker thread alone and needs no lock. Failures towards
 * Discord are logged and not reported to callers.
 */
#include "telemetry/presence/presence_worker.h"

#include "core/log.h"
#include "telemetry/presence/presence_texts.h"

namespace fernwick::telemetry::presence {
namespace {

spdlog::logger& logger() { return log::logger("discord"); }

// Merges several lambdas into one overload set, so std::visit calls the one matching the request's
// type; a request type without a lambda fails to compile.
template <class... F>
struct Visitor : F... {
  using F::operator()...;
};

}  // namespace

PresenceWorker::PresenceWorker(PresenceSettings settings) : settings_(std::move(settings)) {
  if (!settings_.now_seconds) {
    settings_.now_seconds = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
  // Started last, since run() may use the settings at once.
  thread_ = std::thread([this] { run(); });
}

// Requests still queued are abandoned, but one in progress is finished first, so joining can take
// as long as its socket waits.
PresenceWorker::~PresenceWorker() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool PresenceWorker::send(DiscordRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (gone_ || closed_) {
      logger().warn("discord: IPC worker is gone, dropping the request");
      return false;
    }
    // A full queue refuses the new request and keeps the older ones.
    if (queue_.size() >= settings_.queue_capacity) {
      logger().warn("discord: IPC worker is busy, dropping the request");
      return false;
    }
    queue_.push_back(std::move(request));
  }
  wake_.notify_all();
  return true;
}

void PresenceWorker::clear(std::chrono::milliseconds budget) {
  // Shared with the request, so the promise still exists if the worker fulfils it after this call
  // has timed out.
  auto reply = std::make_shared<std::promise<void>>();
  auto cleared = reply->get_future();
  if (!send(ClearRequest{std::move(reply)})) return;
  if (cleared.wait_for(budget) != std::future_status::ready) {
    logger().warn("discord: presence was not cleared within the shutdown budget");
  }
}

void PresenceWorker::run() {
  for (;;) {
    DiscordRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (closed_) break;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    // Handled with the mutex released, so send() never waits for Discord.
    std::visit(Visitor{[&](const ConnectRequest&) { connect_with_retries(); },
                       [&](const SetActivityRequest& set) { show(set.text); },
                       [&](const ClearRequest& clear) {
                         clear_now();
                         // Set only after clear_now() returns, and even when there was no
                         // connection, so the waiting caller is released either way.
                         clear.reply->set_value();
                       }},
               request);
  }
  std::lock_guard lock(mutex_);
  gone_ = true;
}

// True when the full pause passed, false when the worker is closing. A new request also wakes the
// wait, but the condition is still false, so the pause goes on and the request stays queued.
bool PresenceWorker::pause_for(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, pause, [&] { return closed_; });
}

std::optional<DiscordIpc> PresenceWorker::connect_once() {
  if (settings_.application_id.empty()) {
    logger().warn("discord: failed to create IPC client: no Discord application id is set");
    return std::nullopt;
  }
  auto connected =
      DiscordIpc::connect(settings_.application_id, settings_.ipc_paths(), settings_.io_limit);
  if (!connected) {
    logger().warn("discord: failed to connect: {}", connected.error());
    return std::nullopt;
  }
  logger().info("discord: connected to IPC");
  return std::move(*connected);
}

// With three attempts there are at most two pauses: failures one and two are followed by one, the
// third gives up. An existing connection skips the loop and just shows the home status again.
void PresenceWorker::connect_with_retries() {
  const int attempts = settings_.connect_attempts;
  for (int attempt = 1; !connection_ && attempt <= attempts; ++attempt) {
    connection_ = connect_once();
    if (connection_) break;
    if (attempt == attempts) {
      logger().warn("discord: failed to connect after {} attempts", attempts);
      return;
    }
    logger().info("discord: retrying connection ({}/{})", attempt, attempts);
    if (!pause_for(settings_.retry_pause)) return;
  }
  if (connection_) show(text_or_key(discord_language(settings_.language()), kHomeKey));
}

// Language and time are read anew for each status, so a language change applies to the next one
// and the elapsed time restarts.
Activity PresenceWorker::activity_for(const std::string& text) const {
  return make_activity(text, text_or_key(discord_language(settings_.language()), kButtonKey),
                       settings_.website, settings_.now_seconds());
}

// A failed send is taken as a dead connection and leads to one reconnect without retries. A failed
// read is only logged and the connection is kept.
void PresenceWorker::show(const std::string& text) {
  if (connection_) {
    auto failed = connection_->set_activity(settings_.pid, activity_for(text));
    if (!failed) {
      if (auto unread = connection_->read_response()) {
        logger().warn("discord: failed to read set_activity response: {}", *unread);
      }
      return;
    }
    logger().warn("discord: failed to set activity, attempting reconnect: {}", *failed);
    connection_->drop();
    connection_.reset();
  }
  // Also reached when there was no connection, so a status change can connect by itself.
  connection_ = connect_once();
  if (!connection_) return;
  if (auto failed = connection_->set_activity(settings_.pid, activity_for(text))) {
    logger().warn("discord: failed to set activity after reconnect: {}", *failed);
  }
}

// Each step runs even if the one before failed, and the connection always ends up empty, so a
// later status has to connect again.
void PresenceWorker::clear_now() {
  if (!connection_) return;
  if (auto failed = connection_->set_activity(settings_.pid, std::nullopt)) {
    logger().warn("discord: failed to clear activity: {}", *failed);
  }
  if (auto unread = connection_->read_response()) {
    logger().warn("discord: failed to read clear_activity response: {}", *unread);
  }
  if (auto failed = connection_->close())
    logger().warn("discord: failed to close IPC: {}", *failed);
  connection_.reset();
}

}  // namespace fernwick::telemetry::presence
