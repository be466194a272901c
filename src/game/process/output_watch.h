#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::game::process {

/// The stream of the game a line came from.
enum class OutputStream { kStdout, kStderr };

/// Up to five distinct cleaned lines, shared by both output readers of one game.
class CollectedLines {
 public:
  static constexpr std::size_t kLimit = 5;

  /// Adds the line, cleaned of leading tabs, blanks and hyphens and trimmed, when it contains
  /// one of `patterns`, the list has room and does not hold it yet.
  void collect_matching(std::span<const std::string_view> patterns, std::string_view line);
  std::vector<std::string> copy() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

/// What one line means for the launch beyond being shown.
struct LineVerdict {
  /// This line ended the launching state of the installation (the first to do so).
  bool loaded_now = false;
  /// The port of a world opened to the local network.
  std::optional<std::uint16_t> lan_port;
};

/// What the output of one game has shown so far: lines that explain a crash, whether the game
/// stopped itself cleanly and whether it has loaded. Belongs to one launch only, so a later
/// launch of the same installation never sees it.
class OutputWatch {
 public:
  static constexpr std::chrono::seconds kLoadedTimeout{15};

  /// Reads one output line of the game; `since_start` is the time since the process started.
  LineVerdict watch(OutputStream stream, std::string_view line,
                    std::chrono::steady_clock::duration since_start);
  /// The loaded time-out: answers whether it was the first to mark the game loaded.
  bool mark_loaded() { return !loaded_.exchange(true); }

  bool loaded() const { return loaded_.load(); }
  bool clean_stop() const { return clean_stop_.load(); }
  const CollectedLines& incompatible_lines() const { return incompatible_; }
  const CollectedLines& error_lines() const { return errors_; }

 private:
  CollectedLines incompatible_;
  CollectedLines errors_;
  std::atomic<bool> clean_stop_{false};
  std::atomic<bool> loaded_{false};
};

/// The port of a LAN world that the game's own log record on standard output announces (the
/// message after the logger's "]: ", the port ending the line), if any.
std::optional<std::uint16_t> match_lan_port(std::string_view line);

}  // namespace fernwick::game::process
