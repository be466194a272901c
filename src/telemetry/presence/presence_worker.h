#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "telemetry/presence/discord_ipc.h"

namespace fernwick::telemetry::presence {

/// What the presence worker reads of the launcher and how patient it is.
struct PresenceSettings {
  /// The product's Discord application.
  std::string application_id;
  /// The button's link.
  std::string website = "https://fernwick.app/";
  /// The language setting, read at each lookup.
  std::function<std::string()> language = [] { return std::string("ru-RU"); };
  std::function<std::vector<std::filesystem::path>()> ipc_paths = &discord_ipc_paths;
  /// Seconds since 1970, the start of each activity.
  std::function<std::int64_t()> now_seconds;
  std::int64_t pid = 0;
  int connect_attempts = 5;
  std::chrono::milliseconds retry_pause{2000};
  /// Bounds each read and write on the IPC socket.
  std::chrono::milliseconds io_limit{3000};
  std::size_t queue_capacity = 8;
};

/// Connect if not connected, then show the home status.
struct ConnectRequest {};
/// Show this text.
struct SetActivityRequest {
  std::string text;
};
/// Clear the presence and disconnect; the reply is set once done.
struct ClearRequest {
  std::shared_ptr<std::promise<void>> reply;
};
using DiscordRequest = std::variant<ConnectRequest, SetActivityRequest, ClearRequest>;

/// The thread that owns the connection to Discord, fed by a bounded queue whose senders never
/// wait: a missing or hung Discord client slows nothing but this thread.
class PresenceWorker {
 public:
  explicit PresenceWorker(PresenceSettings settings);
  /// Closes the queue and waits for the thread (tests; the launcher's worker lives on).
  ~PresenceWorker();
  PresenceWorker(const PresenceWorker&) = delete;
  PresenceWorker& operator=(const PresenceWorker&) = delete;

  /// Queues the request; false (with a warning) when the queue is full or the worker is gone.
  bool send(DiscordRequest request);
  /// Asks for the presence to be cleared and waits for it at most `budget`.
  void clear(std::chrono::milliseconds budget);

 private:
  void run();
  void connect_with_retries();
  void show(const std::string& text);
  void clear_now();
  std::optional<DiscordIpc> connect_once();
  Activity activity_for(const std::string& text) const;
  /// Waits `pause` unless the queue is closed meanwhile; false when it was.
  bool pause_for(std::chrono::milliseconds pause);

  PresenceSettings settings_;
  std::optional<DiscordIpc> connection_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<DiscordRequest> queue_;
  bool closed_ = false;
  bool gone_ = false;
  std::thread thread_;
};

}  // namespace fernwick::telemetry::presence
