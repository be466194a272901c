/*
 * Connects the launcher's settings to one process-wide PresenceWorker. Status changes are checked
 * against the show_discord setting, turned into text and queued, while clearing goes to the worker
 * whatever the setting says. The wiring and the worker pointer share one mutex. configure_presence
 * must run before the first request, because the worker copies its settings when it is created.
 */
#include "telemetry/presence/presence.h"

#include <memory>
#include <mutex>

#include "telemetry/presence/presence_texts.h"

namespace fernwick::telemetry::presence {
namespace {

struct ProcessPresence {
  std::mutex mutex;
  PresenceWiring wiring;
  // Never destroyed: at exit the thread may sit in a bounded wait on Discord, which must not
  // hold the process up; the system closes the socket.
  PresenceWorker* worker = nullptr;
};

ProcessPresence& process_presence() {
  static auto* presence = new ProcessPresence();
  return *presence;
}

PresenceWorker& worker() {
  ProcessPresence& presence = process_presence();
  std::lock_guard lock(presence.mutex);
  // Later wiring changes do not reach an existing worker, though show_discord() and language()
  // below do see them.
  if (presence.worker == nullptr) presence.worker = new PresenceWorker(presence.wiring.worker);
  return *presence.worker;
}

bool show_discord() {
  ProcessPresence& presence = process_presence();
  // The callback is copied under the lock but called after its release, so it may take its time or
  // call back into this code without a deadlock.
  std::function<bool()> read;
  {
    std::lock_guard lock(presence.mutex);
    read = presence.wiring.show_discord;
  }
  return read && read();
}

std::string language() {
  ProcessPresence& presence = process_presence();
  std::function<std::string()> read;
  {
    std::lock_guard lock(presence.mutex);
    read = presence.wiring.worker.language;
  }
  return read ? read() : std::string();
}

}  // namespace

void configure_presence(PresenceWiring wiring) {
  ProcessPresence& presence = process_presence();
  std::lock_guard lock(presence.mutex);
  presence.wiring = std::move(wiring);
}

bool send_discord_request(DiscordRequest request) { return worker().send(std::move(request)); }

void set_discord_activity(std::string text) {
  if (!show_discord()) return;
  send_discord_request(SetActivityRequest{std::move(text)});
}

void discord_set_activity_impl(std::string_view key) {
  // Checked here as well so that the language setting is not read while the presence is off.
  if (!show_discord()) return;
  set_discord_activity(text_or_key(discord_language(language()), key));
}

void clear_discord_presence() { worker().clear(kClearBudget); }

void follow_show_discord(bool show) {
  if (show) {
    send_discord_request(ConnectRequest{});
  } else {
    clear_discord_presence();
  }
}

}  // namespace fernwick::telemetry::presence
