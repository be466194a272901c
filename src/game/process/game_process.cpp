#include "game/process/game_process.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "game/process/line_splitter.h"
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
        readers_done(executor) {}

  platform::Process process;
  SecretMask mask;
  GameOutputHooks hooks;
  OutputWatch watch;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  asio::steady_timer loaded_timer;
  asio::steady_timer stop_timer;
  /// Expires "never"; cancelled when the last reader ends, which wakes wait().
  asio::steady_timer readers_done;
  std::atomic<int> readers_left{1};
};

namespace {

auto& launch_log() { return log::logger("game::bootstrap::launch"); }

void mark_loaded(GameProcess::State& state) {
  if (state.hooks.on_loaded) state.hooks.on_loaded();
}

/// Reads the game's one output pipe, which carries its standard output and standard error
/// together: two pipes read side by side would hand over their lines in whatever order the
/// reads came back, and an exception's trace on standard error would land away from the lines
/// around it.
asio::awaitable<void> read_output(std::shared_ptr<GameProcess::State> state) {
  auto& pipe = state->process.stdout_pipe();
  constexpr auto stream = OutputStream::kBoth;
  LineSplitter splitter;
  std::array<char, 8192> buffer;
  auto handle_line = [&](std::string line) {
    line = state->mask.apply(std::move(line));
    launch_log().info("[game output] {}", line);
    if (state->hooks.on_line) state->hooks.on_line(line);
    const auto verdict =
        state->watch.watch(stream, line, std::chrono::steady_clock::now() - state->started);
    if (verdict.lan_port && state->hooks.on_lan_port) state->hooks.on_lan_port(*verdict.lan_port);
    if (verdict.loaded_now) mark_loaded(*state);
  };
  while (true) {
    auto [error, count] =
        co_await pipe.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    if (count > 0) splitter.feed(std::string_view(buffer.data(), count), handle_line);
    // End of output, or the pipe closed after the game ended.
    if (error == asio::error::eof || error == asio::error::operation_aborted ||
        error == asio::error::bad_descriptor)
      break;
    if (error) {
      launch_log().warn("Failed to read game output: {}", error.message());
      break;
    }
  }
  splitter.finish(handle_line);
  if (state->readers_left.fetch_sub(1) == 1) state->readers_done.cancel();
}

asio::awaitable<void> loaded_timeout(std::shared_ptr<GameProcess::State> state) {
  state->loaded_timer.expires_after(OutputWatch::kLoadedTimeout);
  auto [error] = co_await state->loaded_timer.async_wait(asio::as_tuple(asio::use_awaitable));
  if (error || !state->watch.mark_loaded()) co_return;
  launch_log().info("Game loaded timeout reached, forcing state to Idle");
  mark_loaded(*state);
}

/// Lets the readers take what the game wrote before it ended, for at most kOutputDrain; then
/// closes the pipes, so a process that left the game's group and keeps them open cannot hold
/// the game's end.
asio::awaitable<void> drain_output(GameProcess::State& state) {
  if (state.readers_left.load() == 0) co_return;
  state.readers_done.expires_after(GameProcess::kOutputDrain);
  // A reader that ended while the timer was reset has cancelled nothing: look again.
  if (state.readers_left.load() == 0) co_return;
  auto [readers_ended] =
      co_await state.readers_done.async_wait(asio::as_tuple(asio::use_awaitable));
  if (readers_ended || state.readers_left.load() == 0) co_return;
  launch_log().info("Game output still open after the game ended; closing it");
  state.readers_done.expires_at(std::chrono::steady_clock::time_point::max());
  boost::system::error_code ignored;
  state.process.stdout_pipe().close(ignored);
  if (state.readers_left.load() == 0) co_return;
  co_await state.readers_done.async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace

std::expected<std::shared_ptr<GameProcess>, std::string> GameProcess::start(
    const asio::any_io_executor& executor, platform::Command command, SecretMask mask,
    GameOutputHooks hooks) {
  command.stdout_mode = platform::Output::kPipe;
  command.stderr_mode = platform::Output::kIntoStdout;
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
  spawn_logged(executor, "game output reader", read_output(state));
  spawn_logged(executor, "game loaded timeout", loaded_timeout(state));
  return std::shared_ptr<GameProcess>(new GameProcess(std::move(state)));
}

GameProcess::GameProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}

GameProcess::~GameProcess() {
  // A game whose launch is gone must not outlive it.
  state_->process.kill_group();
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
  co_await drain_output(*state_);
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
