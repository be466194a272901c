/*
 * Holds the data exchanged with the co-op service and tells the serde layer how it maps to JSON. A
 * host's or joining player's LocalRuntime goes out inside CreateLobbyRequest or JoinLobbyRequest,
 * and the replies bring back a LobbyRuntime with a compatibility part. CoopWsMessage carries later
 * changes of the lobby. The Enum and Record specializations below the namespace pair JSON names
 * with values and member pointers, so a member can be renamed without changing the wire format,
 * while changing a string literal does change it. Code that reads or writes these types needs the
 * specializations visible first.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/enum.h"
#include "serde/record.h"

namespace fernwick::coop::api {

/// The phase of a lobby. The service writes it in capitals; the page receives lower case.
enum class LobbyStatus : std::uint8_t { kWaiting, kServing, kClosed };

/// What a shared content entry is.
enum class ContentKind : std::uint8_t { kMod, kResourcePack, kShader };

/// The mod loader a lobby runs; vanilla is none.
enum class LobbyLoaderKind : std::uint8_t { kVanilla, kFabric, kForge, kNeoForge, kQuilt };

/// What a lobby runs, as the service decides it from the host's runtime.
enum class RuntimeKind : std::uint8_t { kVanilla, kLoader, kModpack };

/// The mod loader of a lobby.
struct LoaderRef {
  LobbyLoaderKind type = LobbyLoaderKind::kVanilla;
  // Absent for vanilla, and also when the installation or lobby names a loader without a version.
  std::optional<std::string> version;
};

// The first four members are strings and build_client_runtime fills them by position, so swapping
// two of them here would still compile and send the values under the wrong keys.
struct ModpackRef {
  std::string source;
  std::string project_id;
  std::string version_id;
  std::string name;
  std::optional<std::string> icon_url;
};

/// One shared content entry of a lobby.
struct ModRef {
  std::string source;
  std::string project_id;
  std::string version_id;
  // May be empty after reading: the key is defaulted, as are those of name and kind.
  std::string file_name;
  std::string name;
  ContentKind kind = ContentKind::kMod;
};

/// What a lobby runs, as the service reports it.
struct LobbyRuntime {
  // Reported by the service only. LocalRuntime has no such member, so the launcher never sends a
  // kind of its own.
  RuntimeKind kind = RuntimeKind::kVanilla;
  std::string mc_version;
  // None counts as vanilla in runtime_loader_kind, the same answer as a loader whose type is
  // kVanilla.
  std::optional<LoaderRef> loader;
  std::optional<ModpackRef> modpack;
  std::vector<ModRef> mods;
};

/// How strictly each part of a joining player's runtime must match.
struct CompatibilityPolicy {
  // Each part is kept as the service's own text and is not checked here. None means the policy
  // does not mention that part, which differs from an empty string.
  std::optional<std::string> mc_version;
  std::optional<std::string> loader;
  std::optional<std::string> modpack;
  std::optional<std::string> mods;
};

/// The relay address at which lobby members reach the host's world.
struct ConnectInfo {
  std::string host;
  // Sixteen bits hold the whole port range, 0 to 65535. The 0 only stands until a reply is read,
  // since the record gives this key no default.
  std::uint16_t port = 0;
};

struct LobbyPlayer {
  std::string name;
  std::string uuid;

  // Compares name and uuid together, so the same uuid under a new name counts as a different
  // player. It also lets whole player lists be compared, where the order of entries matters.
  friend bool operator==(const LobbyPlayer&, const LobbyPlayer&) = default;
};

/// The lobby as the co-op service reports it.
struct LobbyInfo {
  std::string session_id;
  LobbyStatus status = LobbyStatus::kWaiting;
  LobbyRuntime runtime;
  CompatibilityPolicy compatibility;
  std::string host_name;
  // Read separately from players and not derived from it. A reply with player_count 3 and no
  // players key gives 3 here and an empty list there.
  std::uint32_t player_count = 0;
  // None when the reply gives no limit; do not read that as a limit of zero.
  std::optional<std::uint32_t> max_players;
  std::optional<std::string> invite_url;
  std::vector<LobbyPlayer> players;
  ConnectInfo connect;
};

/// What a local installation runs, as the launcher reports it to the service: the host's when
/// it opens a lobby, a joining player's when it joins. Written without the keys it lacks.
struct LocalRuntime {
  // local_runtime_from_lobby fills this struct by position, so the order of these four members
  // must stay in step with that function.
  std::string mc_version;
  std::optional<LoaderRef> loader;
  std::optional<ModpackRef> modpack;
  std::vector<ModRef> mods;
};

/// The body of the create request.
struct CreateLobbyRequest {
  LocalRuntime runtime;
  // None leaves the key out of the request altogether, while a policy with no parts set still
  // sends the key.
  std::optional<CompatibilityPolicy> compatibility;
};

/// The answer to the create request.
struct CreateLobbyResponse {
  std::string session_id;
  // Held as plain text like the other members, so logging or serializing this whole struct would
  // write the token out as well.
  std::string host_token;
  std::string invite_url;
  ConnectInfo connect;
  std::string tunnel_control_url;
  // Kept as the text the service sent; nothing here parses it as a time.
  std::optional<std::string> expires_at;
  LobbyRuntime runtime;
  CompatibilityPolicy compatibility;
  std::optional<std::uint32_t> max_players;
};

// Wraps the runtime so that it travels under the key "client", whereas the create request sends
// the same type under "runtime".
struct JoinLobbyRequest {
  LocalRuntime client;
};

// One difference between the lobby and the joining player. mismatch_error_key turns the first one
// whose enforcement is "block" into the page's message and skips the others, so the order in the
// list matters.
struct Mismatch {
  std::string field;
  // Either side may be missing, so check both before showing them.
  std::optional<std::string> expected;
  std::optional<std::string> actual;
  std::string enforcement;
};

/// The service's verdict on a joining player.
struct Compatibility {
  // Starts as false, so a refusal rebuilt without a readable compatibility part never looks
  // compatible.
  bool compatible = false;
  std::vector<Mismatch> mismatches;
  // Defaults to false when the key is missing, which keeps a reply that says nothing about a check
  // apart from one that reports it.
  bool checked = false;
};

// Besides being read from a reply, this is filled by hand in join_lobby when a refusal could only
// be read in part. In that case joined, status, runtime and connect keep the defaults below, so
// for a refused join only compatibility and reason should be relied on.
struct JoinLobbyResponse {
  bool joined = false;
  LobbyStatus status = LobbyStatus::kWaiting;
  LobbyRuntime runtime;
  Compatibility compatibility;
  // None unless the reply gives an address, so check it even when joined is true.
  std::optional<ConnectInfo> connect;
  // The value "LOBBY_FULL" takes precedence over every mismatch when mismatch_error_key picks a
  // message.
  std::optional<std::string> reason;
};

/// The lobby's runtime without its kind: what a joining player without a fitting installation
/// presents.
LocalRuntime local_runtime_from_lobby(const LobbyRuntime& runtime);

/// The loader kind of a runtime: its loader's type, vanilla without one.
LobbyLoaderKind runtime_loader_kind(const LobbyRuntime& runtime);

/// The page's message key for a refused join.
std::string mismatch_error_key(const JoinLobbyResponse& response);

/// One update of the lobby websocket; only `type` is required.
struct CoopWsMessage {
  // Free text instead of an enum, so a message of an unfamiliar type still reads and the receiver
  // decides what to do with it.
  std::string type;
  std::optional<std::string> session_id;
  std::optional<LobbyStatus> status;
  // Optional so that a count of zero differs from no news. A message with "player_count": 0 sets
  // it to 0, while one without the key leaves it empty and the known count should stand.
  std::optional<std::uint32_t> player_count;
  // An empty list says that nobody is there; none says that the message does not speak about
  // players.
  std::optional<std::vector<LobbyPlayer>> players;
  std::optional<std::uint32_t> connected_players;
};

}  // namespace fernwick::coop::api

// Specializations must sit outside fernwick::coop::api because the primary templates belong to
// fernwick::serde, hence the fully qualified names from here on.
template <>
struct fernwick::serde::Enum<fernwick::coop::api::LobbyStatus> {
  using S = fernwick::coop::api::LobbyStatus;
  // The first spelling is the one written, and the alias is an additional one accepted when
  // reading. A reply with "SERVING" becomes kServing and goes on to the page as "serving".
  static constexpr auto variants = std::array{variant(S::kWaiting, "waiting").alias("WAITING"),
                                              variant(S::kServing, "serving").alias("SERVING"),
                                              variant(S::kClosed, "closed").alias("CLOSED")};
};

template <>
struct fernwick::serde::Enum<fernwick::coop::api::ContentKind> {
  using K = fernwick::coop::api::ContentKind;
  // The names are wire values without separators, so kResourcePack is "resourcepack". Unlike the
  // lobby status, no capital aliases are listed.
  static constexpr auto variants =
      std::array{variant(K::kMod, "mod"), variant(K::kResourcePack, "resourcepack"),
                 variant(K::kShader, "shader")};
};

template <>
struct fernwick::serde::Enum<fernwick::coop::api::LobbyLoaderKind> {
  using K = fernwick::coop::api::LobbyLoaderKind;
  // These spellings go both ways: the launcher sends them in its runtime and reads them back from
  // the lobby's.
  static constexpr auto variants = std::array{
      variant(K::kVanilla, "vanilla"), variant(K::kFabric, "fabric"), variant(K::kForge, "forge"),
      variant(K::kNeoForge, "neoforge"), variant(K::kQuilt, "quilt")};
};

template <>
struct fernwick::serde::Enum<fernwick::coop::api::RuntimeKind> {
  using K = fernwick::coop::api::RuntimeKind;
  static constexpr auto variants =
      std::array{variant(K::kVanilla, "vanilla"), variant(K::kLoader, "loader"),
                 variant(K::kModpack, "modpack")};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::LoaderRef> {
  using T = fernwick::coop::api::LoaderRef;
  static constexpr std::string_view name = "LoaderRef";
  // A vanilla loader without a version is written with the type key alone.
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("version", &T::version).skip_if_absent()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::ModpackRef> {
  using T = fernwick::coop::api::ModpackRef;
  static constexpr std::string_view name = "ModpackRef";
  // The icon may be missing when reading, but it has no skip_if_absent mark, unlike the loader's
  // version.
  static constexpr auto fields =
      std::tuple{field("source", &T::source), field("project_id", &T::project_id),
                 field("version_id", &T::version_id), field("name", &T::name),
                 field("icon_url", &T::icon_url)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::ModRef> {
  using T = fernwick::coop::api::ModRef;
  static constexpr std::string_view name = "ModRef";
  // Source, project_id and version_id are enough to identify an entry. One that has just these
  // three reads as a mod with an empty file name and name, because kind falls back to kMod.
  static constexpr auto fields =
      std::tuple{field("source", &T::source),         field("project_id", &T::project_id),
                 field("version_id", &T::version_id), field("file_name", &T::file_name).defaulted(),
                 field("name", &T::name).defaulted(), field("kind", &T::kind).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::LobbyRuntime> {
  using T = fernwick::coop::api::LobbyRuntime;
  static constexpr std::string_view name = "LobbyRuntime";
  // Only kind and mc_version must be present. A missing mods key becomes an empty list, so it
  // cannot be told from a lobby that shares nothing.
  static constexpr auto fields = std::tuple{
      field("kind", &T::kind), field("mc_version", &T::mc_version), field("loader", &T::loader),
      field("modpack", &T::modpack), field("mods", &T::mods).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::CompatibilityPolicy> {
  using T = fernwick::coop::api::CompatibilityPolicy;
  static constexpr std::string_view name = "CompatibilityPolicy";
  // Just the parts that are set get written, so a policy with only mc_version sends a single key.
  static constexpr auto fields = std::tuple{field("mc_version", &T::mc_version).skip_if_absent(),
                                            field("loader", &T::loader).skip_if_absent(),
                                            field("modpack", &T::modpack).skip_if_absent(),
                                            field("mods", &T::mods).skip_if_absent()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::ConnectInfo> {
  using T = fernwick::coop::api::ConnectInfo;
  static constexpr std::string_view name = "ConnectInfo";
  static constexpr auto fields = std::tuple{field("host", &T::host), field("port", &T::port)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::LobbyPlayer> {
  using T = fernwick::coop::api::LobbyPlayer;
  static constexpr std::string_view name = "LobbyPlayer";
  static constexpr auto fields = std::tuple{field("name", &T::name), field("uuid", &T::uuid)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::LobbyInfo> {
  using T = fernwick::coop::api::LobbyInfo;
  static constexpr std::string_view name = "LobbyInfo";
  // A missing compatibility key gives a policy with no parts set. The connect address has no
  // default, so a lobby without one does not read at all.
  static constexpr auto fields = std::tuple{field("session_id", &T::session_id),
                                            field("status", &T::status),
                                            field("runtime", &T::runtime),
                                            field("compatibility", &T::compatibility).defaulted(),
                                            field("host_name", &T::host_name),
                                            field("player_count", &T::player_count).defaulted(),
                                            field("max_players", &T::max_players),
                                            field("invite_url", &T::invite_url),
                                            field("players", &T::players).defaulted(),
                                            field("connect", &T::connect)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::LocalRuntime> {
  using T = fernwick::coop::api::LocalRuntime;
  static constexpr std::string_view name = "LocalRuntime";
  // Here the optional parts are skipped when writing, while LobbyRuntime, which is only received
  // in these requests, carries no such marks.
  static constexpr auto fields = std::tuple{
      field("mc_version", &T::mc_version), field("loader", &T::loader).skip_if_absent(),
      field("modpack", &T::modpack).skip_if_absent(), field("mods", &T::mods).skip_if_absent()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::CreateLobbyRequest> {
  using T = fernwick::coop::api::CreateLobbyRequest;
  static constexpr std::string_view name = "CreateLobbyRequest";
  static constexpr auto fields = std::tuple{
      field("runtime", &T::runtime), field("compatibility", &T::compatibility).skip_if_absent()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::CreateLobbyResponse> {
  using T = fernwick::coop::api::CreateLobbyResponse;
  static constexpr std::string_view name = "CreateLobbyResponse";
  static constexpr auto fields = std::tuple{field("session_id", &T::session_id),
                                            field("host_token", &T::host_token),
                                            field("invite_url", &T::invite_url),
                                            field("connect", &T::connect),
                                            field("tunnel_control_url", &T::tunnel_control_url),
                                            field("expires_at", &T::expires_at),
                                            field("runtime", &T::runtime),
                                            field("compatibility", &T::compatibility).defaulted(),
                                            field("max_players", &T::max_players)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::CoopWsMessage> {
  using T = fernwick::coop::api::CoopWsMessage;
  static constexpr std::string_view name = "CoopWsMessage";
  // The optional members need no defaulted mark to be missing, which is what lets a message carry
  // just its type and the parts that changed.
  static constexpr auto fields =
      std::tuple{field("type", &T::type),       field("session_id", &T::session_id),
                 field("status", &T::status),   field("player_count", &T::player_count),
                 field("players", &T::players), field("connected_players", &T::connected_players)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::JoinLobbyRequest> {
  using T = fernwick::coop::api::JoinLobbyRequest;
  static constexpr std::string_view name = "JoinLobbyRequest";
  static constexpr auto fields = std::tuple{field("client", &T::client)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::Mismatch> {
  using T = fernwick::coop::api::Mismatch;
  static constexpr std::string_view name = "Mismatch";
  static constexpr auto fields =
      std::tuple{field("field", &T::field), field("expected", &T::expected),
                 field("actual", &T::actual), field("enforcement", &T::enforcement)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::Compatibility> {
  using T = fernwick::coop::api::Compatibility;
  static constexpr std::string_view name = "Compatibility";
  // The verdict itself must be present; a reply without it is not taken as compatible or
  // incompatible by default.
  static constexpr auto fields = std::tuple{field("compatible", &T::compatible),
                                            field("mismatches", &T::mismatches).defaulted(),
                                            field("checked", &T::checked).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::JoinLobbyResponse> {
  using T = fernwick::coop::api::JoinLobbyResponse;
  static constexpr std::string_view name = "JoinLobbyResponse";
  // Compatibility is required here but optional in JoinVerdict in lobby_requests.cpp, so a refusal
  // that omits it fails this read and is recovered through that smaller record.
  static constexpr auto fields =
      std::tuple{field("joined", &T::joined),   field("status", &T::status),
                 field("runtime", &T::runtime), field("compatibility", &T::compatibility),
                 field("connect", &T::connect), field("reason", &T::reason)};
};
