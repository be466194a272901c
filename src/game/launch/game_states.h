#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_sink.h"

namespace fernwick::game::launch {

/// Where an installation's launch stands, as its play button shows it.
enum class GameState { kRunning = 0, kDownloading = 1, kProcessing = 2, kIdle = 3 };

/// "Running", "Downloading", "Processing" or "Idle".
std::string_view game_state_name(GameState state);

/// The launch state of every installation, and which launch of it is the current one. Each launch
/// gets a number; what a launch's own tasks (output readers, the loaded time-out) report counts
/// only while it is still the installation's current launch, so a finished launch never changes
/// the state of the next one.
class GameStates {
 public:
  /// Announces every state as `game_manager:state` with [id, state name] to `events`.
  explicit GameStates(EventSink& events = dropped_events()) : events_(events) {}

  /// Refuses (answers 0) while the installation has a launch in progress; otherwise makes a new
  /// launch current and busy and answers its number.
  std::uint64_t begin_launch(const std::string& id);
  /// The launch is over: the installation is no longer busy through it.
  void end_launch(const std::string& id, std::uint64_t launch);

  /// Announces `state` and records it (Idle removes the entry).
  void record(const std::string& id, GameState state);
  /// The same, only while `launch` is the installation's current launch.
  void record_for_launch(const std::string& id, std::uint64_t launch, GameState state);

  /// Every installation that is not Idle, with its state name.
  std::map<std::string, std::string> snapshot() const;
  /// The installations with a launch in progress, sorted: being prepared, or a game that runs
  /// (also after it has loaded, when its state is Idle again).
  std::vector<std::string> launches_in_progress() const;
  /// Whether a launch of the installation is in progress or its state is not Idle.
  bool is_busy(std::string_view id) const;

 private:
  EventSink& events_;
  mutable std::mutex mutex_;
  std::map<std::string, GameState, std::less<>> states_;
  std::map<std::string, std::uint64_t, std::less<>> current_launch_;
  std::set<std::string, std::less<>> launching_;
  std::uint64_t next_launch_ = 1;
};

}  // namespace fernwick::game::launch
