#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bridge_client.h"
#include "support/launcher_process.h"

namespace fernwick::test {

/// Every event the page gets, read on a thread of its own until the launcher goes away. The
/// thread shares what it fills, so it may outlive this object (it ends with the launcher).
class LauncherEvents {
 public:
  using json = nlohmann::json;

  explicit LauncherEvents(const LauncherProcess& launcher)
      : shared_(std::make_shared<Shared>(launcher)) {
    std::thread([shared = shared_] {
      try {
        for (;;) {
          json message = json::parse(shared->socket.read());
          std::lock_guard lock(shared->mutex);
          shared->events.push_back(std::move(message));
        }
      } catch (const std::exception&) {
        // the launcher closed the socket
      }
    }).detach();
  }

  std::vector<json> payloads(const std::string& event) const {
    std::lock_guard lock(shared_->mutex);
    std::vector<json> found;
    for (const auto& message : shared_->events) {
      if (message.at("event") == event) found.push_back(message.at("payload"));
    }
    return found;
  }

  /// The states of an installation, repeats of one state folded.
  std::vector<std::string> states(const std::string& id) const {
    std::vector<std::string> names;
    for (const auto& payload : payloads("game_manager:state")) {
      if (payload[0] != id) continue;
      const std::string name = payload[1];
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
  }

  /// The states of an installation once the last one is `last`, or as they stand when the wait
  /// runs out. Events travel on a socket of their own: a call's answer can arrive before them.
  std::vector<std::string> states_ending_in(const std::string& id, const std::string& last) const {
    wait_until([&] {
      const auto names = states(id);
      return !names.empty() && names.back() == last;
    });
    return states(id);
  }

  /// Forgets the events that came so far.
  void clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->events.clear();
  }

  bool has(const std::string& event, const json& payload) const {
    const auto all = payloads(event);
    return std::ranges::find(all, payload) != all.end();
  }

  /// Where the first `event` with `payload` came among all events so far; npos when none did.
  std::size_t index_of(const std::string& event, const json& payload) const {
    std::lock_guard lock(shared_->mutex);
    for (std::size_t i = 0; i < shared_->events.size(); ++i) {
      const auto& message = shared_->events[i];
      if (message.at("event") == event && message.at("payload") == payload) return i;
    }
    return std::string::npos;
  }

 private:
  struct Shared {
    explicit Shared(const LauncherProcess& launcher)
        : socket(static_cast<std::uint16_t>(
                     std::stoi(launcher.runtime_file().at("url").get<std::string>().substr(17))),
                 launcher.runtime_file().at("secret")) {}
    EventSocket socket;
    std::mutex mutex;
    std::vector<json> events;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace fernwick::test
