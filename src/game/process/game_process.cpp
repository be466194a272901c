#include "game/process/game_process.h"

#include <cerrno>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "game/process/output_reader.h"
#include "platform/platform_error.h"

namespace fernwick::game::process {

namespace asio = boost::asio;

struct GameProcess::State {
  State(const asio::any_io_executor& executor, platform::Process started, SecretMask secrets,
        GameOutputHooks output_hooks)
      : process(std::move(started)),
        mask(std::move(secrets)),
        hooks(std::move(output_hooks)),
        loaded_timer(executor),
        stop_timer(executor),
        output_strand(asio::make_strand(executor)),
        readers_done(output_strand) {}

  platform::Process process;
  SecretMask mask;
  GameOutputHooks hooks;
  OutputWatch watch;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  asio::steady_timer loaded_timer;
  asio::steady_timer stop_timer;
  /// Where the reader hands over its lines and its end, and where the end is waited for.
  OutputReader::Strand output_strand;
  /// Expires "never"; cancelled when the output has ended, which wakes wait().
  asio::steady_timer readers_done;
  std::shared_ptr<OutputReader> reader;
  /// Whether the reader has handed over the last line of both streams.
  bool output_ended = false;
};

namespace {

auto& launch_log() { return log::logger("game::bootstrap::launch"); }

void mark_loaded(GameProcess::State& state) {
  if (state.hooks.on_loaded) state.hooks.on_loaded();
}

/// One line of either stream: logged with its stream, shown, and watched.
void handle_line(GameProcess::State& state, OutputStream stream, std::string line) {
  line = state.mask.apply(std::move(line));
  if (stream == OutputStream::kStdout) {
    launch_log().info("[game stdout] {}", line);
  } else {
    launch_log().info("[game stderr] {}", line);
  }
  if (state.hooks.on_line) state.hooks.on_line(stream, line);
  const auto verdict =
      state.watch.watch(stream, line, std::chrono::steady_clock::now() - state.started);
  if (verdict.lan_port && state.hooks.on_lan_port) state.hooks.on_lan_port(*verdict.lan_port);
  if (verdict.loaded_now) mark_loaded(state);
}

asio::awaitable<void> loaded_timeout(std::shared_ptr<GameProcess::State> state) {
  state->loaded_timer.expires_after(OutputWatch::kLoadedTimeout);
  auto [error] = co_await state->loaded_timer.async_wait(asio::as_tuple(asio::use_awaitable));
  if (error || !state->watch.mark_loaded()) co_return;
  launch_log().info("Game loaded timeout reached, forcing state to Idle");
  mark_loaded(*state);
}

/// Lets the reader take what the game wrote before it ended, for at most kOutputDrain; then
/// closes the pipes, so a process that left the game's group and keeps them open cannot hold
/// the game's end. Runs on the output strand, as the reader's end does.
asio::awaitable<void> drain_output(std::shared_ptr<GameProcess::State> state) {
  if (state->output_ended) co_return;
  state->readers_done.expires_after(GameProcess::kOutputDrain);
  co_await state->readers_done.async_wait(asio::as_tuple(asio::use_awaitable));
  if (state->output_ended) co_return;
  launch_log().info("Game output still open after the game ended; closing it");
  state->readers_done.expires_at(std::chrono::steady_clock::time_point::max());
  state->reader->close();
  co_await state->readers_done.async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace

std::expected<std::shared_ptr<GameProcess>, std::string> GameProcess::start(
    const asio::any_io_executor& executor, platform::Command command, SecretMask mask,
    GameOutputHooks hooks) {
  command.stdout_mode = platform::Output::kPipe;
  command.stderr_mode = platform::Output::kPipe;
  command.own_process_group = true;
  std::optional<platform::Process> started;
  try {
    started.emplace(platform::Process::spawn(executor, command));
  } catch (const platform::SpawnError& e) {
    const std::string why = e.what();
    if (e.cause() == platform::SpawnError::Cause::kProgram && e.system_error() == ENOENT) {
      return std::unexpected(
          "An error occurred while launching the game: the Java executable could not be found, "
          "please verify that your Java file exists " +
          why);
    }
    return std::unexpected("An error occurred while launching the game " + why);
  } catch (const std::exception& e) {
    return std::unexpected("An error occurred while launching the game " + std::string(e.what()));
  }
  auto state =
      std::make_shared<State>(executor, std::move(*started), std::move(mask), std::move(hooks));
  state->readers_done.expires_at(std::chrono::steady_clock::time_point::max());
  auto& process = state->process;
  state->reader = OutputReader::start(
      state->output_strand, std::move(process.stdout_pipe()), std::move(process.stderr_pipe()),
      [state](OutputStream stream, std::string line) {
        handle_line(*state, stream, std::move(line));
      },
      [state] {
        state->output_ended = true;
        state->readers_done.cancel();
      });
  spawn_logged(executor, "game loaded timeout", loaded_timeout(state));
  return std::shared_ptr<GameProcess>(new GameProcess(std::move(state)));
}

GameProcess::GameProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}

GameProcess::~GameProcess() {
  // A game whose launch is gone must not outlive it, nor its output reader.
  state_->process.kill_group();
  state_->reader->close();
  state_->loaded_timer.cancel();
  state_->stop_timer.cancel();
}

int GameProcess::pid() const { return state_->process.pid(); }

const OutputWatch& GameProcess::watch() const { return state_->watch; }

asio::awaitable<GameExit> GameProcess::wait() {
  const auto status = co_await state_->process.wait();
  // What the game left in its group (a wrapper's Java child) ends with it.
  state_->process.kill_group();
  state_->stop_timer.cancel();
  state_->loaded_timer.cancel();
  co_await asio::co_spawn(state_->output_strand, drain_output(state_), asio::use_awaitable);
  auto exit = GameExit::from(status);
  exit.clean_stop = state_->watch.clean_stop();
  exit.incompatible_lines = state_->watch.incompatible_lines().copy();
  exit.error_lines = state_->watch.error_lines().copy();
  co_return exit;
}

void GameProcess::request_stop(std::chrono::steady_clock::duration grace) {
  state_->process.terminate_group();
  state_->stop_timer.expires_after(grace);
  state_->stop_timer.async_wait([state = state_](const boost::system::error_code& error) {
    if (!error) state->process.kill_group();
  });
}

}  // namespace fernwick::game::process
