#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/event_sink.h"
#include "core/set_once.h"
#include "game/launch/game_states.h"
#include "game/launch/steps/launch_context.h"
#include "game/launch/steps/launch_plan.h"
#include "game/session/fast_start.h"
#include "game/session/game_outputs.h"
#include "serde/value.h"

namespace fernwick::game::session {

/// What the page asked to start.
struct LaunchRequest {
  std::string installation;
  std::optional<std::string> server;
  std::optional<launch::steps::ProfilerKind> profiler;
};

/// What the launch service needs of the rest of the launcher; filled by the wiring.
struct SessionDependencies {
  /// The page's events, the host, the accounts and the installs.
  launch::steps::LaunchHooks hooks;
  /// The version lists a fast start resolves its loader and OptiFine with.
  FastStartLists& fast_start_lists = no_fast_start_lists();
  /// The steps every launch takes (tests put fakes in place of the downloads and the Java).
  std::function<std::vector<launch::steps::PlannedStep>()> plan = &launch::steps::launch_plan;
};

/// Starts and stops the launches of installations and keeps their states.
class LaunchService {
 public:
  LaunchService(boost::asio::any_io_executor executor, SessionDependencies dependencies);

  /// Starts the launch as a task of its own and returns at once; every outcome reaches the page
  /// as events.
  boost::asio::awaitable<void> start(LaunchRequest request);
  /// Starts a bare version that no saved installation holds (`installation` already carries the
  /// default game directory): its loader version and OptiFine build are resolved, then it runs
  /// like any launch, without play time.
  boost::asio::awaitable<void> start_fast(launch::steps::LaunchInstallation installation,
                                          bool with_optifine);
  /// The launch copy of a fast start's record; throws the reading's error for a value that is no
  /// installation record.
  launch::steps::LaunchInstallation read_fast_installation(const serde::Value& record) const;
  /// Stops the installation's launch: before the game runs the launch goes no further; a running
  /// game is asked to close and killed after a grace period, and its play time up to then counts.
  void stop(const std::string& id);
  /// Stops every launch as stop() does, for the launcher's exit, and answers once each has
  /// ended: a running game has had its grace period to save and close.
  boost::asio::awaitable<void> end_all();

  launch::GameStates& states() { return states_; }
  const launch::GameStates& states() const { return states_; }
  /// The output and error of every installation's latest launch.
  const GameOutputs& outputs() const { return outputs_; }

 private:
  boost::asio::awaitable<void> run(LaunchRequest request, std::uint64_t launch_number,
                                   std::shared_ptr<launch::steps::LaunchControl> control);
  boost::asio::awaitable<void> run_fast(launch::steps::LaunchInstallation installation,
                                        bool with_optifine, std::uint64_t launch_number,
                                        std::shared_ptr<launch::steps::LaunchControl> control);
  /// Runs a start routine; an exception that escapes it is logged and ends the launch with
  /// `game:error` and Idle.
  boost::asio::awaitable<void> guarded(std::string id, std::uint64_t launch_number,
                                       boost::asio::awaitable<void> run);
  /// What a start routine reports once its run has ended.
  using OutcomeReport = std::function<void(const launch::steps::LaunchContext&,
                                           const std::expected<void, launch::GameError>&)>;
  /// The current account when it may launch; otherwise the launch is refused, logged as
  /// "Cannot {action}: ..." and, for a missing account, shown with `missing_page_prefix`.
  boost::asio::awaitable<std::optional<launch::steps::LaunchAccount>> launch_account(
      const std::string& id, std::uint64_t launch_number, std::string_view action,
      std::string_view missing_page_prefix);
  launch::steps::LaunchContext context_of(launch::steps::LaunchInstallation installation,
                                          launch::steps::LaunchAccount account,
                                          std::optional<launch::steps::ProfilerKind> profiler,
                                          std::uint64_t launch_number,
                                          std::shared_ptr<launch::steps::LaunchControl> control);
  /// Runs the steps and settles what every launch ends with: Idle, `report`, the end of the
  /// launch and "close after launch".
  boost::asio::awaitable<void> run_context(launch::steps::LaunchContext& context,
                                           const OutcomeReport& report);
  /// Registers a launch of `id` and records Downloading; 0 when one already runs (refused).
  std::uint64_t begin(const std::string& id,
                      std::shared_ptr<launch::steps::LaunchControl>& control);
  void refuse(const std::string& id, const std::string& log_text,
              const std::optional<std::string>& page_text, std::uint64_t launch_number);
  /// Ends launch `launch_number` of `id` and forgets its stop control, so a later stop cannot
  /// reach the process group of a game that is gone.
  void end_launch(const std::string& id, std::uint64_t launch_number);

  EventSink& events() const { return dependencies_.hooks.events; }

  boost::asio::any_io_executor executor_;
  SessionDependencies dependencies_;
  launch::GameStates states_;
  GameOutputs outputs_;
  std::mutex controls_mutex_;
  struct RunningControl {
    std::uint64_t launch_number = 0;
    std::shared_ptr<launch::steps::LaunchControl> control;
  };
  std::map<std::string, RunningControl, std::less<>> controls_;
};

/// The launch service of the running launcher, set once by the wiring.
inline constinit SetOnce<LaunchService*> LAUNCH_SERVICE{"Launch service not initialized",
                                                        "LAUNCH_SERVICE already initialized"};

}  // namespace fernwick::game::session
