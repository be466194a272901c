#include "game/session/game_outputs.h"

#include <algorithm>

namespace fernwick::game::session {

void GameOutputs::begin_run(const std::string& id, std::uint64_t run) {
  std::lock_guard lock(mutex_);
  runs_[id] = Run{.number = run};
}

void GameOutputs::add_line(const std::string& id, std::uint64_t run, std::string line) {
  std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end() || found->second.number != run) return;
  Run& latest = found->second;
  ++latest.total;
  latest.clues.add(line, latest.total);
  latest.lines.push_back(std::move(line));
  if (latest.lines.size() > kLineLimit) latest.lines.pop_front();
}

void GameOutputs::set_error(const std::string& id, std::string text) {
  std::lock_guard lock(mutex_);
  runs_[id].error = std::move(text);
}

GameOutput GameOutputs::read(std::string_view id, std::optional<std::uint64_t> run,
                             std::uint64_t from) const {
  std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end()) return {};
  const Run& latest = found->second;
  const std::uint64_t first = latest.total - latest.lines.size();
  const std::uint64_t start = run == latest.number ? std::clamp(from, first, latest.total) : first;
  GameOutput output{.run = latest.number,
                    .total = latest.total,
                    .first = start,
                    .lines = {},
                    .error = latest.error,
                    .exception = latest.clues.exception(),
                    .cause = latest.clues.cause()};
  output.lines.assign(latest.lines.begin() + static_cast<std::ptrdiff_t>(start - first),
                      latest.lines.end());
  return output;
}

}  // namespace fernwick::game::session
