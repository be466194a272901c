/*
 * Exposes the lobby operations as named commands. Each handler is a coroutine that takes a decoded
 * argument struct, fetches the process-wide co-op state or preparation services, and hands over to
 * the lobby service, the candidate functions or the preparation. The argument structs live in the
 * named namespace, outside the anonymous one, because the serde::Record specializations between
 * the namespace blocks have to name them. Both process-wide objects must be set before a handler
 * that uses them runs.
 */
#include "coop/lobby/lobby_commands.h"

#include "coop/lobby/lobby_candidates.h"
#include "coop/lobby/lobby_preparation.h"
#include "coop/lobby/lobby_service.h"
#include "coop/state/coop_state.h"

namespace fernwick::coop::lobby {

// Arguments of create_lobby. The compatibility policy may be absent and is passed on as absent, so
// no default is chosen here.
struct CreateLobbyArgs {
  std::string installation_id;
  std::optional<api::CompatibilityPolicy> compatibility;
};

}  // namespace fernwick::coop::lobby

// Ties the members to their keys in the message. The keys are camel case, the members snake case,
// so renaming a member is harmless while changing a key string changes what callers have to send.
template <>
struct fernwick::serde::Record<fernwick::coop::lobby::CreateLobbyArgs> {
  using T = fernwick::coop::lobby::CreateLobbyArgs;
  static constexpr std::string_view name = "CreateLobbyArgs";
  static constexpr auto fields = std::tuple{field("installationId", &T::installation_id),
                                            field("compatibility", &T::compatibility)};
};

namespace fernwick::coop::lobby {

// Shared by change_lobby_installation and get_lobby_mod_share, so a field added here reaches both
// commands.
struct InstallationArgs {
  std::string installation_id;
};

}  // namespace fernwick::coop::lobby

template <>
struct fernwick::serde::Record<fernwick::coop::lobby::InstallationArgs> {
  using T = fernwick::coop::lobby::InstallationArgs;
  static constexpr std::string_view name = "InstallationArgs";
  static constexpr auto fields = std::tuple{field("installationId", &T::installation_id)};
};

namespace fernwick::coop::lobby {

// Shared by refresh_lobby and join_lobby. The id arrives as the caller typed it; join_lobby
// normalizes it, whereas refresh_lobby uses it unchanged.
struct SessionArgs {
  std::string session_id;
};

}  // namespace fernwick::coop::lobby

template <>
struct fernwick::serde::Record<fernwick::coop::lobby::SessionArgs> {
  using T = fernwick::coop::lobby::SessionArgs;
  static constexpr std::string_view name = "SessionArgs";
  static constexpr auto fields = std::tuple{field("sessionId", &T::session_id)};
};

namespace fernwick::coop::lobby {

// The uuid is compared exactly with those in the lobby's player list once the service has accepted
// the kick.
struct KickArgs {
  std::string uuid;
};

}  // namespace fernwick::coop::lobby

template <>
struct fernwick::serde::Record<fernwick::coop::lobby::KickArgs> {
  using T = fernwick::coop::lobby::KickArgs;
  static constexpr std::string_view name = "KickArgs";
  static constexpr auto fields = std::tuple{field("uuid", &T::uuid)};
};

namespace fernwick::coop::lobby {

// Both fields may be absent: without an id the best candidate is looked for, and an absent
// create_new counts as false. When create_new is true, the id is ignored.
struct PrepareArgs {
  std::optional<std::string> installation_id;
  std::optional<bool> create_new;
};

}  // namespace fernwick::coop::lobby

template <>
struct fernwick::serde::Record<fernwick::coop::lobby::PrepareArgs> {
  using T = fernwick::coop::lobby::PrepareArgs;
  static constexpr std::string_view name = "PrepareArgs";
  static constexpr auto fields =
      std::tuple{field("installationId", &T::installation_id), field("createNew", &T::create_new)};
};

namespace fernwick::coop::lobby {
namespace {

namespace asio = boost::asio;
using installations::registry::Installation;

// Returns a shared pointer, so a coroutine given the result keeps the state alive while it is
// suspended.
std::shared_ptr<state::CoopState> coop() { return state::COOP_STATE.get(); }

// Turns an id into the runtime reported to the service. An unknown id raises an error here, before
// any request is sent, so a create or change with a bad id leaves the current lobby as it was.
api::LocalRuntime runtime_of(const std::string& installation_id) {
  auto runtime = coop()->services().host_runtime(installation_id);
  if (!runtime) throw LobbyError("lobby.error.installationNotFound");
  return std::move(*runtime);
}

asio::awaitable<std::optional<state::LobbyState>> get_lobby_state_command() {
  co_return coop()->get_lobby_state();
}

asio::awaitable<state::LobbyState> create_lobby_command(CreateLobbyArgs args) {
  // Has to come before the call below, which moves the installation id out of args.
  auto runtime = runtime_of(args.installation_id);
  co_return co_await create_lobby(coop(), std::move(args.installation_id), std::move(runtime),
                                  std::move(args.compatibility));
}

asio::awaitable<state::LobbyState> change_lobby_installation_command(InstallationArgs args) {
  auto runtime = runtime_of(args.installation_id);
  co_return co_await change_lobby_installation(coop(), std::move(args.installation_id),
                                               std::move(runtime));
}

asio::awaitable<std::uint32_t> refresh_lobby_command(SessionArgs args) {
  co_return co_await refresh_lobby(coop(), std::move(args.session_id));
}

asio::awaitable<state::LobbyState> join_lobby_command(SessionArgs args) {
  co_return co_await join_lobby(coop(), std::move(args.session_id));
}

// Serves both leave_lobby and close_lobby: release_lobby itself looks at whether this side hosts
// and closes or leaves accordingly.
asio::awaitable<void> release_lobby_command() { co_await release_lobby(coop()); }

asio::awaitable<void> kick_lobby_player_command(KickArgs args) {
  co_await kick_lobby_player(coop(), std::move(args.uuid));
}

asio::awaitable<bool> coop_service_online_command() {
  co_return co_await coop_service_online(coop());
}

// Hands out a reference to the process-wide services. The preparation coroutine keeps that
// reference across its suspensions, so the object must outlive it.
const PreparationServices& preparation() { return LOBBY_PREPARATION.get(); }

// The current lobby's runtime, copied so that the folders are read without the lock.
std::optional<api::LobbyRuntime> current_runtime() {
  // Returning the optional by value copies the runtime out of the callback; a reference into the
  // lobby could dangle once another task replaces it.
  return coop()->with_lobby([](const std::optional<state::ActiveLobby>& lobby) {
    return lobby ? std::optional(lobby->runtime) : std::nullopt;
  });
}

asio::awaitable<std::vector<Installation>> get_lobby_candidates_command() {
  auto runtime = current_runtime();
  // Having no lobby is answered with an empty list, not an error.
  if (!runtime) co_return std::vector<Installation>{};
  co_return lobby_candidate_list(collect_lobby_candidates(preparation().installations), *runtime);
}

asio::awaitable<LobbyInstallationOptions> get_lobby_installation_options_command() {
  auto runtime = current_runtime();
  // Without a lobby the options are empty, the fallback name is blank and fallback_downloads is
  // false.
  if (!runtime) co_return LobbyInstallationOptions{};
  co_return lobby_installation_options(collect_lobby_candidates(preparation().installations),
                                       *runtime);
}

// Works without a current lobby, since it depends on nothing but the installation's folders.
asio::awaitable<mods::LobbyModShare> get_lobby_mod_share_command(InstallationArgs args) {
  co_return lobby_mod_share_of(preparation().installations, args.installation_id);
}

asio::awaitable<Installation> prepare_lobby_installation_command(PrepareArgs args) {
  co_return co_await prepare_lobby_installation(coop(), std::move(args.installation_id),
                                                args.create_new.value_or(false), preparation());
}

}  // namespace

// The strings are the names callers use, so they are part of the interface. A new command needs a
// handler, an entry here and, if it takes arguments, a struct with its Record.
command::CommandTable lobby_commands() {
  return {
      command::task_command("get_lobby_state", &get_lobby_state_command),
      command::task_command("create_lobby", &create_lobby_command),
      command::task_command("change_lobby_installation", &change_lobby_installation_command),
      command::task_command("refresh_lobby", &refresh_lobby_command),
      command::task_command("join_lobby", &join_lobby_command),
      command::task_command("leave_lobby", &release_lobby_command),
      command::task_command("close_lobby", &release_lobby_command),
      command::task_command("kick_lobby_player", &kick_lobby_player_command),
      command::task_command("coop_service_online", &coop_service_online_command),
      command::task_command("get_lobby_candidates", &get_lobby_candidates_command),
      command::task_command("get_lobby_installation_options",
                            &get_lobby_installation_options_command),
      command::task_command("get_lobby_mod_share", &get_lobby_mod_share_command),
      command::task_command("prepare_lobby_installation", &prepare_lobby_installation_command),
  };
}

}  // namespace fernwick::coop::lobby
