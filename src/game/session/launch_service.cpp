/*
 * Runs launches as coroutines, one at a time per installation, and settles their state, output and
 * errors. A start claims the installation through begin(), which yields a launch number, then
 * spawns the routine inside guarded(). The routine collects the installation and account, builds a
 * context and hands it to run_context(), which runs the steps and closes the launch; refuse() is
 * the exit for anything that fails earlier. The launch number ties late calls to their own launch,
 * and controls_, under its mutex, lets stop() reach a launch from outside.
 */
#include "game/session/launch_service.h"

#include <chrono>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/error.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/launch/steps/launch_plan.h"
#include "game/process/play_time.h"
#include "game/session/debug_text.h"
#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::game::session {

namespace asio = boost::asio;
using launch::GameState;
using launch::steps::LaunchControl;

namespace {

auto& game_log() { return log::logger("game"); }

// Any kind but kJfr prints as VisualVm, so a further kind needs a case of its own here.
const char* profiler_text(const std::optional<launch::steps::ProfilerKind>& profiler) {
  if (!profiler) return "None";
  return *profiler == launch::steps::ProfilerKind::kJfr ? "Some(Jfr)" : "Some(VisualVm)";
}

/// "Forge"; none without a loader.
std::optional<std::string> loader_type_name(const launch::steps::LaunchInstallation& installation) {
  if (!installation.modloader_type) return std::nullopt;
  return std::string(settings::loader_name(*installation.modloader_type));
}

/// "Forge 47.2.0", or "Fabric (no version)"; none without a loader.
std::optional<std::string> loader_label(const launch::steps::LaunchInstallation& installation) {
  if (!installation.modloader_type) return std::nullopt;
  return fmt::format("{} {}", settings::loader_name(*installation.modloader_type),
                     installation.modloader_version.value_or("(no version)"));
}

/// "HD_U_I6"; none without OptiFine.
std::optional<std::string> optifine_label(const launch::steps::LaunchInstallation& installation) {
  if (!installation.optifine) return std::nullopt;
  return fmt::format("{}_{}", installation.optifine->type, installation.optifine->patch);
}

}  // namespace

// states_ is built from dependencies_, not from the moved-from parameter. Members are initialized
// in the order they are declared, so dependencies_ has to stay declared before states_.
LaunchService::LaunchService(asio::any_io_executor executor, SessionDependencies dependencies)
    : executor_(std::move(executor)),
      dependencies_(std::move(dependencies)),
      states_(dependencies_.hooks.events) {}

// A result of 0 leaves `control` unset, so a caller must check the number before it goes on.
std::uint64_t LaunchService::begin(const std::string& id, std::shared_ptr<LaunchControl>& control) {
  const auto launch_number = states_.begin_launch(id);
  if (launch_number == 0) {
    // A second launch of one installation would share its game folder with the first. The
    // refusal is no failure of the run that goes on, so it stays out of that run's output.
    const auto text = fmt::format("Installation {} is already being launched or running", id);
    game_log().warn("{}", text);
    events().emit("game:error", serde::to_json(text));
    return 0;
  }
  // The old backlog is cleared before Downloading is recorded, so a page that reacts to the state
  // by reading the output finds the new run and not the previous one's lines.
  outputs_.begin_run(id, launch_number);
  states_.record(id, GameState::kDownloading);
  control = std::make_shared<LaunchControl>();
  std::lock_guard lock(controls_mutex_);
  controls_[id] = {launch_number, control};
  return launch_number;
}

void LaunchService::end_launch(const std::string& id, std::uint64_t launch_number) {
  {
    std::lock_guard lock(controls_mutex_);
    // The number must match as well as the id: a late or repeated end of launch 3 must not remove
    // the control that launch 4 has registered since. The lock covers the map only and is released
    // before states_ is called.
    if (auto found = controls_.find(id);
        found != controls_.end() && found->second.launch_number == launch_number) {
      controls_.erase(found);
    }
  }
  states_.end_launch(id, launch_number);
}

asio::awaitable<void> LaunchService::start(LaunchRequest request) {
  std::shared_ptr<LaunchControl> control;
  // The installation is claimed before the task is spawned, so a second start is refused even if
  // the first task has not begun to run.
  const auto launch_number = begin(request.installation, control);
  if (launch_number == 0) co_return;
  // Copied beforehand because the order in which call arguments are evaluated is not fixed: the
  // request could be moved into run() before its id was read.
  const auto id = request.installation;
  spawn_logged(
      executor_, "launch",
      guarded(id, launch_number, run(std::move(request), launch_number, std::move(control))));
  co_return;
}

asio::awaitable<void> LaunchService::start_fast(launch::steps::LaunchInstallation installation,
                                                bool with_optifine) {
  std::shared_ptr<LaunchControl> control;
  const auto launch_number = begin(installation.id, control);
  if (launch_number == 0) co_return;
  const auto id = installation.id;
  spawn_logged(
      executor_, "fast launch",
      guarded(id, launch_number,
              run_fast(std::move(installation), with_optifine, launch_number, std::move(control))));
  co_return;
}

asio::awaitable<void> LaunchService::guarded(std::string id, std::uint64_t launch_number,
                                             asio::awaitable<void> run) {
  try {
    // The body of an asio awaitable starts only when it is awaited, so whatever the start routine
    // throws surfaces inside this try, although start() made the call.
    co_await std::move(run);
  } catch (const std::exception& failure) {
    refuse(id, fmt::format("Game launch failed: {}", failure.what()), std::string(failure.what()),
           launch_number);
  }
}

// The launch ends before Idle is recorded, so a page that starts again on hearing Idle is not
// turned away. Without `page_text` the refusal is only logged and the state goes back to Idle.
void LaunchService::refuse(const std::string& id, const std::string& log_text,
                           const std::optional<std::string>& page_text,
                           std::uint64_t launch_number) {
  game_log().error("{}", log_text);
  end_launch(id, launch_number);
  states_.record_for_launch(id, launch_number, GameState::kIdle);
  // Stored before the event goes out, so a page that answers `game:error` with a read finds the
  // text there.
  if (page_text) outputs_.set_error(id, *page_text);
  if (page_text) events().emit("game:error", serde::to_json(*page_text));
}

// When this yields nullopt the launch has already been refused and ended, so the caller just
// returns; refusing again would report the error twice.
asio::awaitable<std::optional<launch::steps::LaunchAccount>> LaunchService::launch_account(
    const std::string& id, std::uint64_t launch_number, std::string_view action,
    std::string_view missing_page_prefix) {
  auto account = co_await dependencies_.hooks.accounts.current_account();
  if (!account) {
    refuse(id, fmt::format("Cannot {}: {}", action, account.error()),
           std::string(missing_page_prefix) + account.error(), launch_number);
    co_return std::nullopt;
  }
  if (account->invalid_token) {
    refuse(id, fmt::format("Cannot {}: {} needs re-authentication", action, account->username),
           fmt::format("Сессия аккаунта {} истекла — войдите в него заново", account->username),
           launch_number);
    co_return std::nullopt;
  }
  co_return std::move(*account);
}

// Both parameters are references that must last across suspensions. The callers hold the context
// in their own coroutine frame, and the temporary made from their lambda lives until the co_await
// expression is done.
asio::awaitable<void> LaunchService::run_context(launch::steps::LaunchContext& context,
                                                 const OutcomeReport& report) {
  const auto& id = context.installation.id;
  const auto& installation = context.installation;
  game_log().info("GameManager::run — name={}, version={}, modloader={}, optifine={}, game_dir={}",
                  installation.name, installation.version, debug_text(loader_label(installation)),
                  debug_text(optifine_label(installation)), installation.game_dir.string());
  std::expected<void, launch::GameError> outcome;
  try {
    outcome = co_await launch::steps::run_launch(context, dependencies_.plan());
  } catch (const std::exception& failure) {
    // Ends like any failed step: the report logs it and tells the page.
    outcome = std::unexpected(launch::GameError(launch::GameErrorKind::kAnyError, failure.what()));
  }
  // The report runs while the launch still counts as in progress. Play time is therefore credited
  // before end_all() can see the launch as ended, and an error is emitted before another run of
  // the installation can begin.
  report(context, outcome);
  context.game.reset();
  // Idle is the launch's last word: the page may start the installation again the moment it
  // hears it, so the launch has ended before.
  end_launch(id, context.launch_number);
  states_.record_for_launch(id, context.launch_number, GameState::kIdle);
  // Without an exit no game ran to its end, so a launch that failed in an earlier step leaves the
  // launcher open.
  if (context.exit && context.settings.after_launch_behavior == "close") {
    dependencies_.hooks.host.request_shutdown();
  }
}

// The installation and account are moved into the context. Callers log from them before this call
// and afterwards use only the context or their own copy of the id.
launch::steps::LaunchContext LaunchService::context_of(
    launch::steps::LaunchInstallation installation, launch::steps::LaunchAccount account,
    std::optional<launch::steps::ProfilerKind> profiler, std::uint64_t launch_number,
    std::shared_ptr<LaunchControl> control) {
  return {
      .installation = std::move(installation),
      .account = std::move(account),
      .profiler = profiler,
      .settings = dependencies_.hooks.host.settings(),
      .states = states_,
      .launch_number = launch_number,
      .hooks = dependencies_.hooks,
      .outputs = outputs_,
      .control = std::move(control),
  };
}

asio::awaitable<void> LaunchService::run(LaunchRequest request, std::uint64_t launch_number,
                                         std::shared_ptr<LaunchControl> control) {
  const auto id = request.installation;
  auto installation = dependencies_.hooks.installs.find_installation(id);
  if (!installation) {
    const auto text = fmt::format("Installation {} not found", id);
    refuse(id, text, text, launch_number);
    co_return;
  }
  // Comes before the account check, so the installation becomes the current one even when the
  // launch is then refused for its account.
  dependencies_.hooks.installs.make_current(id);
  auto account = co_await launch_account(id, launch_number, "launch Minecraft", "");
  if (!account) co_return;
  // A server named in the request replaces the installation's own; without one, that value stays.
  if (request.server) installation->server = request.server;
  game_log().info("Starting Minecraft: id={}, version={}, modloader={}, profiler={}",
                  installation->id, installation->version, debug_text(loader_label(*installation)),
                  profiler_text(request.profiler));

  auto context = context_of(std::move(*installation), std::move(*account), request.profiler,
                            launch_number, std::move(control));
  const auto start = process::now_millis();
  co_await run_context(context, [&](const launch::steps::LaunchContext& ended,
                                    const std::expected<void, launch::GameError>& outcome) {
    if (!outcome) {
      game_log().error("{}", outcome.error().debug_text());
      ended.emit_game_error(outcome.error().what());
      return;
    }
    // An outcome with neither an error nor an exit credits no time.
    if (!ended.exit) return;
    // The game ran: its time counts, also when it was stopped or crashed.
    const auto elapsed = process::elapsed_millis(start, process::now_millis());
    dependencies_.hooks.installs.credit_installation(id, start, elapsed);
    // The id comes from the launch's own account, so the time goes to the player who started the
    // game, even if another account has been chosen meanwhile.
    dependencies_.hooks.accounts.credit_account(ended.account.unique_id, elapsed);
    game_log().info("Minecraft finish");
  });
}

asio::awaitable<void> LaunchService::run_fast(launch::steps::LaunchInstallation installation,
                                              bool with_optifine, std::uint64_t launch_number,
                                              std::shared_ptr<LaunchControl> control) {
  const auto id = installation.id;
  game_log().info("Starting fast Minecraft: version={}, modloader={}, optifine={}",
                  installation.version, debug_text(loader_type_name(installation)), with_optifine);
  // The result is read here only for an error; the same `installation` goes on into the context.
  // The log line above names just the loader's type because its version is settled by this step.
  auto resolved =
      co_await resolve_fast_start(installation, with_optifine, dependencies_.fast_start_lists);
  if (!resolved) {
    refuse(id, resolved.error().log_text, resolved.error().page_text, launch_number);
    co_return;
  }
  auto account = co_await launch_account(id, launch_number, "start fast Minecraft",
                                         "Не удалось получить профиль аккаунта: ");
  if (!account) co_return;
  game_log().info("Starting fast Minecraft resolved: id={}, version={}, modloader={}", id,
                  installation.version, debug_text(loader_label(installation)));
  auto context = context_of(std::move(installation), std::move(*account), std::nullopt,
                            launch_number, std::move(control));
  // Nothing is stored of a fast start: no play time.
  co_await run_context(context, [](const launch::steps::LaunchContext& ended,
                                   const std::expected<void, launch::GameError>& outcome) {
    if (!outcome) {
      game_log().error("Game launch failed: {}", outcome.error().debug_text());
      ended.emit_game_error(outcome.error().what());
    } else {
      game_log().info("Minecraft started successfully.");
    }
  });
}

launch::steps::LaunchInstallation LaunchService::read_fast_installation(
    const serde::Value& record) const {
  return dependencies_.hooks.installs.fast_installation(record);
}

void LaunchService::stop(const std::string& id) {
  game_log().info("Stopping Minecraft session: {}", id);
  std::shared_ptr<LaunchControl> control;
  {
    std::lock_guard lock(controls_mutex_);
    if (auto found = controls_.find(id); found != controls_.end()) {
      // Taking the control out under the lock means a second stop of the same launch finds none,
      // and request_stop() can run without holding the mutex.
      control = std::move(found->second.control);
      controls_.erase(found);
    }
  }
  const bool game_asked = control && control->request_stop();
  // If no control was registered, or there was no running game to ask, the host is told of the
  // exit from here.
  if (!game_asked) dependencies_.hooks.host.on_game_exited(id);
  states_.record(id, GameState::kIdle);
  events().emit("downloader:progress", "null");
}

asio::awaitable<void> LaunchService::end_all() {
  // The ids are copied first because stop() locks the same mutex, which is not recursive, and
  // erases from the map being walked.
  std::vector<std::string> running;
  {
    std::lock_guard lock(controls_mutex_);
    for (const auto& [id, control] : controls_) running.push_back(id);
  }
  for (const auto& id : running) stop(id);
  // A launch's end is reported through its states only; they are looked at until none is left.
  asio::steady_timer pause(executor_);
  // Idle would not do as the sign to wait for: stop() records it at once, while the launch stays
  // in progress until its routine reaches end_launch(). Launches stopped earlier, whose control is
  // already gone from the map, are waited for too.
  while (!states_.launches_in_progress().empty()) {
    pause.expires_after(std::chrono::milliseconds(20));
    // Suspends instead of blocking, so launches on the same executor can go on to their end.
    co_await pause.async_wait(asio::use_awaitable);
  }
}

}  // namespace fernwick::game::session
