/*
 * Keeps a bounded backlog of game output per installation and answers paged reads from it. A
 * launch first calls begin_run, which replaces the entry whole; add_line then appends lines that
 * carry the same run number, and read copies out one page together with the error and the crash
 * clues. One mutex guards the map, so a read sees the lines, totals and clues of a single moment.
 */
#include "game/session/game_outputs.h"

#include <algorithm>
#include <random>

#include <fmt/format.h>

namespace fernwick::game::session {

std::string GameOutputs::new_launcher_mark() {
  std::random_device random;
  return fmt::format("{:08x}{:08x}", random(), random());
}

void GameOutputs::begin_run(const std::string& id, std::uint64_t run) {
  std::lock_guard lock(mutex_);
  runs_[id] = Run{.number = run};
}

void GameOutputs::add_line(const std::string& id, std::uint64_t run, process::OutputStream stream,
                           std::string line) {
  std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end() || found->second.number != run) return;
  Run& latest = found->second;
  ++latest.total;
  // The clue scan needs the text before the next statement moves it away. The total is already
  // raised, so the run's first line goes in as number 1.
  latest.clues.add(line, latest.total);
  latest.lines.push_back(
      Line{.text = std::move(line), .from_stderr = stream == process::OutputStream::kStderr});
  latest.bytes += size_of(latest.lines.back());
  // The newest line stays, whatever its size: a line is cut long before it could pass the limit.
  while (latest.bytes > kByteLimit && latest.lines.size() > 1) {
    latest.bytes -= size_of(latest.lines.front());
    latest.lines.pop_front();
  }
}

void GameOutputs::set_error(const std::string& id, std::string text) {
  std::lock_guard lock(mutex_);
  runs_[id].error = std::move(text);
}

GameOutput GameOutputs::read(std::string_view id, std::optional<std::uint64_t> run,
                             std::uint64_t from) const {
  std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end()) {
    GameOutput none;
    none.launcher = launcher_;
    return none;
  }
  const Run& latest = found->second;
  // Trimming drops lines from the front only, so total minus kept is the oldest kept number: 10
  // written and 4 kept give 6. A `from` of 8 then starts at 8, 3 is raised to 6, and 50 is lowered
  // to 10, which gives an empty page.
  const std::uint64_t first = latest.total - latest.lines.size();
  const std::uint64_t start = run == latest.number ? std::clamp(from, first, latest.total) : first;
  GameOutput output{.launcher = launcher_,
                    .run = latest.number,
                    .total = latest.total,
                    .first = start,
                    .lines = {},
                    .error = latest.error,
                    .exception = latest.clues.exception(),
                    .cause = latest.clues.cause(),
                    .stderr_lines = {}};
  std::size_t bytes = 0;
  for (auto at = latest.lines.begin() + static_cast<std::ptrdiff_t>(start - first);
       at != latest.lines.end(); ++at) {
    bytes += at->text.size();
    if (bytes > kPageBytes && !output.lines.empty()) break;
    // Taken before the push, so the size is this line's offset: start 6 with two lines already
    // copied gives 8.
    if (at->from_stderr) output.stderr_lines.push_back(start + output.lines.size());
    output.lines.push_back(at->text);
  }
  return output;
}

}  // namespace fernwick::game::session
