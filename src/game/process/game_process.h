#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "game/process/crash_report.h"
#include "game/process/output_watch.h"
#include "game/process/secret_mask.h"
#include "platform/process.h"

namespace fernwick::game::process {

/// What the launch wants to hear of a running game's output. Each may be empty.
struct GameOutputHooks {
  /// One output line, secrets already masked, and the stream it came from: the `game:log` event.
  std::function<void(OutputStream stream, const std::string& line)> on_line;
  /// The game has loaded, or the loaded time-out elapsed: called at most once per game.
  std::function<void()> on_loaded;
  /// A world was opened to the local network on this port.
  std::function<void(std::uint16_t port)> on_lan_port;
};

/// A started game: its process, in a process group of its own so that a wrapper and the Java it
/// starts end together, one reader of its two output pipes (lines in the order they arrive,
/// standard error's among standard output's) and the loaded time-out.
class GameProcess {
 public:
  static constexpr std::chrono::seconds kStopGrace{10};
  /// How long the output is still read after the game ended.
  static constexpr std::chrono::milliseconds kOutputDrain{500};

  /// Starts `command` with both output streams piped and its own process group. The error is
  /// the log text of the failed start.
  static std::expected<std::shared_ptr<GameProcess>, std::string> start(
      const boost::asio::any_io_executor& executor, platform::Command command, SecretMask mask,
      GameOutputHooks hooks);

  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  int pid() const;
  const OutputWatch& watch() const;

  /// Waits for the game to end and for both output streams to be read to their end, then ends
  /// what the game left behind in its group. Only one caller may wait.
  boost::asio::awaitable<GameExit> wait();
  /// Asks the game's group to close and kills it when it has not ended after `grace`. The caller
  /// of wait() sees the end as usual.
  void request_stop(std::chrono::steady_clock::duration grace = kStopGrace);

  /// The shared state of the process, its readers and its timers.
  struct State;

 private:
  explicit GameProcess(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace fernwick::game::process
