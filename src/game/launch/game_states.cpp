#include "game/launch/game_states.h"

#include <tuple>

#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::game::launch {

std::string_view game_state_name(GameState state) {
  switch (state) {
    case GameState::kRunning: return "Running";
    case GameState::kDownloading: return "Downloading";
    case GameState::kProcessing: return "Processing";
    case GameState::kIdle: return "Idle";
  }
  return "Idle";
}

std::uint64_t GameStates::begin_launch(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (launching_.contains(id)) return 0;
  launching_.insert(id);
  const auto launch = next_launch_++;
  current_launch_[id] = launch;
  return launch;
}

void GameStates::end_launch(const std::string& id, std::uint64_t launch) {
  std::lock_guard lock(mutex_);
  const auto current = current_launch_.find(id);
  if (current == current_launch_.end() || current->second != launch) return;
  launching_.erase(id);
}

void GameStates::record(const std::string& id, GameState state) {
  {
    // Stored before it is announced: whoever hears the state finds it in place.
    std::lock_guard lock(mutex_);
    if (state == GameState::kIdle) {
      states_.erase(id);
    } else {
      states_[id] = state;
    }
  }
  events_.emit("game_manager:state",
               serde::to_json(std::tuple{id, std::string(game_state_name(state))}));
}

void GameStates::record_for_launch(const std::string& id, std::uint64_t launch, GameState state) {
  {
    std::lock_guard lock(mutex_);
    const auto current = current_launch_.find(id);
    if (current == current_launch_.end() || current->second != launch) return;
  }
  record(id, state);
}

std::map<std::string, std::string> GameStates::snapshot() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> result;
  for (const auto& [id, state] : states_) result.emplace(id, game_state_name(state));
  return result;
}

std::vector<std::string> GameStates::launches_in_progress() const {
  std::lock_guard lock(mutex_);
  return {launching_.begin(), launching_.end()};
}

bool GameStates::is_busy(std::string_view id) const {
  std::lock_guard lock(mutex_);
  return states_.contains(id) || launching_.contains(id);
}

}  // namespace fernwick::game::launch
