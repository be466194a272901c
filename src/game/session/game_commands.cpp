/*
 * Connects the page's game commands to the launch service. The arguments of a command arrive as a
 * plain struct, whose serde::Record specialisation ties message keys to members; a small coroutine
 * then passes the values to the service. game_commands() gathers these coroutines in a table under
 * the names the page uses. The handlers keep no state of their own: launches, game states and
 * output are all reached through service().
 */
#include "game/session/game_commands.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "command/frame.h"
#include "game/session/launch_service.h"

// The arguments records: keys as the page sends them.

namespace fernwick::game::session {
struct InstallationArgs {
  std::string installation;
};
}  // namespace fernwick::game::session

// A specialisation must be declared in a namespace that encloses its template. The session
// namespace does not enclose serde, so it is closed before each record and reopened after it.
template <>
struct fernwick::serde::Record<fernwick::game::session::InstallationArgs> {
  using T = fernwick::game::session::InstallationArgs;
  static constexpr std::string_view name = "InstallationArgs";
  static constexpr auto fields = std::tuple{field("installation", &T::installation)};
};

namespace fernwick::game::session {
struct ConnectedArgs {
  std::string installation;
  std::string server;
};
}  // namespace fernwick::game::session

template <>
struct fernwick::serde::Record<fernwick::game::session::ConnectedArgs> {
  using T = fernwick::game::session::ConnectedArgs;
  static constexpr std::string_view name = "ConnectedArgs";
  static constexpr auto fields =
      std::tuple{field("installation", &T::installation), field("server", &T::server)};
};

namespace fernwick::game::session {
struct ProfilerArgs {
  std::string installation;
  // Kept as text, so that an unknown name still decodes; profiler_named() maps it later and the
  // game then starts without a profiler.
  std::string profiler;
};
}  // namespace fernwick::game::session

template <>
struct fernwick::serde::Record<fernwick::game::session::ProfilerArgs> {
  using T = fernwick::game::session::ProfilerArgs;
  static constexpr std::string_view name = "ProfilerArgs";
  static constexpr auto fields =
      std::tuple{field("installation", &T::installation), field("profiler", &T::profiler)};
};

namespace fernwick::game::session {
struct FastStartArgs {
  // Left as a raw value here; read_fast_installation() turns it into the installation record when
  // the command runs.
  serde::Value fast_installation;
  std::optional<bool> with_optifine;
};
}  // namespace fernwick::game::session

template <>
struct fernwick::serde::Record<fernwick::game::session::FastStartArgs> {
  using T = fernwick::game::session::FastStartArgs;
  static constexpr std::string_view name = "FastStartArgs";
  // The message keys are in camel case, unlike the members. A member can be renamed freely as long
  // as its key stays the same.
  static constexpr auto fields = std::tuple{field("fastInstallation", &T::fast_installation),
                                            field("withOptifine", &T::with_optifine)};
};

namespace fernwick::game::session {
struct GameOutputArgs {
  std::string installation;
  // An empty run is passed on as it is, whereas an empty from becomes 0 in get_game_output().
  std::optional<std::uint64_t> run;
  std::optional<std::uint64_t> from;
};
}  // namespace fernwick::game::session

template <>
struct fernwick::serde::Record<fernwick::game::session::GameOutputArgs> {
  using T = fernwick::game::session::GameOutputArgs;
  static constexpr std::string_view name = "GameOutputArgs";
  static constexpr auto fields =
      std::tuple{field("installation", &T::installation), field("run", &T::run).defaulted(),
                 field("from", &T::from).defaulted()};
};

namespace fernwick::game::session {
namespace {

namespace asio = boost::asio;
using launch::steps::ProfilerKind;

// Dereferences what LAUNCH_SERVICE holds, so that has to be filled before the first command runs.
LaunchService& service() { return *LAUNCH_SERVICE.get(); }

/// "jfr", "visualvm" or "visual_vm", compared exactly; anything else launches without one.
std::optional<ProfilerKind> profiler_named(const std::string& text) {
  if (text == "jfr") return ProfilerKind::kJfr;
  if (text == "visualvm" || text == "visual_vm") return ProfilerKind::kVisualVm;
  return std::nullopt;
}

// Arguments are taken by value because a coroutine keeps its parameters in its own frame; a
// reference could outlive the caller's record once the start suspends.
asio::awaitable<void> start_minecraft(InstallationArgs args) {
  // The second place is for the server and the third for the profiler. The two commands below fill
  // one of them each, and a plain start leaves both empty.
  LaunchRequest request{std::move(args.installation), std::nullopt, std::nullopt};
  co_await service().start(std::move(request));
}

asio::awaitable<void> start_minecraft_connected(ConnectedArgs args) {
  LaunchRequest request{std::move(args.installation), std::move(args.server), std::nullopt};
  co_await service().start(std::move(request));
}

asio::awaitable<void> start_minecraft_with_profiler(ProfilerArgs args) {
  LaunchRequest request{std::move(args.installation), std::nullopt, profiler_named(args.profiler)};
  co_await service().start(std::move(request));
}

asio::awaitable<void> start_fast_minecraft(FastStartArgs args) {
  auto installation = service().read_fast_installation(args.fast_installation);
  // A request that says nothing about OptiFine is started without it.
  co_await service().start_fast(std::move(installation), args.with_optifine.value_or(false));
}

asio::awaitable<void> stop_minecraft(InstallationArgs args) {
  service().stop(args.installation);
  // Nothing is awaited here, but without a co_return the function would not be a coroutine and
  // would have no awaitable to return.
  co_return;
}

asio::awaitable<std::map<std::string, std::string>> get_game_state() {
  co_return service().states().snapshot();
}

// The installations whose game is being prepared or runs; after the game has loaded its state
// is Idle again, and only this tells the page that it still runs.
asio::awaitable<std::vector<std::string>> get_running_games() {
  co_return service().states().launches_in_progress();
}

asio::awaitable<GameOutput> get_game_output(GameOutputArgs args) {
  co_return service().outputs().read(args.installation, args.run, args.from.value_or(0));
}

}  // namespace

// The strings are the contract with the page, so a handler can be renamed without touching them. A
// new command needs an entry here as well as its coroutine.
command::CommandTable game_commands() {
  return {
      command::task_command("start_minecraft", &start_minecraft),
      command::task_command("start_minecraft_connected", &start_minecraft_connected),
      command::task_command("start_minecraft_with_profiler", &start_minecraft_with_profiler),
      command::task_command("start_fast_minecraft", &start_fast_minecraft),
      command::task_command("stop_minecraft", &stop_minecraft),
      command::task_command("get_game_state", &get_game_state),
      command::task_command("get_running_games", &get_running_games),
      command::task_command("get_game_output", &get_game_output),
  };
}

}  // namespace fernwick::game::session
