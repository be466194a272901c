/*
 * Sends the co-op service's lobby requests and picks the page's message key for a refused join.
 * Each request method builds its options through one private helper, which sets the address,
 * bearer token and attempt limit, then adds a body or a repeat mark where needed and awaits the
 * HTTP layer. Failures reach the caller as exceptions, with two exceptions to that: a lobby that
 * is not found becomes none, and a join reply that does not read fully can still be returned as a
 * refusal.
 */
#include "coop/api/lobby_requests.h"

#include <chrono>

#include <fmt/format.h>

#include "coop/api/coop_addresses.h"
#include "net/http/http_error.h"
#include "net/http/request.h"
#include "net/http/request_options.h"
#include "serde/json.h"
#include "util/text/percent.h"

namespace fernwick::coop::api {
namespace {

namespace http = net::http;

struct KickBody {
  std::string uuid;
};

// The verdict alone of a join reply, read when another part of the reply does not read.
struct JoinVerdict {
  bool joined = false;
  std::optional<Compatibility> compatibility;
  std::optional<std::string> reason;
};

// Leaves compatibility out on purpose: a malformed compatibility part makes JoinVerdict fail, and
// this smaller record can still read the same body.
struct JoinAnswer {
  bool joined = false;
  std::optional<std::string> reason;
};

}  // namespace
}  // namespace fernwick::coop::api

// The namespaces are closed above because a specialization has to stand in a namespace enclosing
// its template. The types in the unnamed namespace can still be named from here, within this
// source file.
template <>
struct fernwick::serde::Record<fernwick::coop::api::KickBody> {
  using T = fernwick::coop::api::KickBody;
  static constexpr std::string_view name = "KickBody";
  static constexpr auto fields = std::tuple{field("uuid", &T::uuid)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::JoinVerdict> {
  using T = fernwick::coop::api::JoinVerdict;
  static constexpr std::string_view name = "JoinVerdict";
  static constexpr auto fields =
      std::tuple{field("joined", &T::joined), field("compatibility", &T::compatibility),
                 field("reason", &T::reason)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::api::JoinAnswer> {
  using T = fernwick::coop::api::JoinAnswer;
  static constexpr std::string_view name = "JoinAnswer";
  // No default for joined: with one, any JSON object, such as an unrelated error body, would pass
  // as a refusal.
  static constexpr auto fields =
      std::tuple{field("joined", &T::joined), field("reason", &T::reason)};
};

namespace fernwick::coop::api {
namespace {

// A reply that refuses the player stays a refusal when another of its parts does not read:
// its verdict, or at least its `joined`, decides. None when the reply admits the player or
// says nothing readable about it.
std::optional<JoinLobbyResponse> refusal_of_unreadable_reply(const std::string& body) {
  // Starts with joined false, which is never changed below, so whatever is returned is a refusal.
  JoinLobbyResponse refused;
  try {
    // A throw here leaves refused untouched for the second try. Take joined false, reason
    // "LOBBY_FULL" and a number as compatibility: this read fails, the next one succeeds, and
    // mismatch_error_key then answers "lobby.error.full".
    auto verdict = serde::from_json<JoinVerdict>(body);
    if (verdict.joined) return std::nullopt;
    if (verdict.compatibility) refused.compatibility = std::move(*verdict.compatibility);
    refused.reason = std::move(verdict.reason);
    return refused;
  } catch (const std::exception&) {
  }
  try {
    auto answer = serde::from_json<JoinAnswer>(body);
    if (answer.joined) return std::nullopt;
    refused.reason = std::move(answer.reason);
    return refused;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

LocalRuntime local_runtime_from_lobby(const LobbyRuntime& runtime) {
  // Filled by position in the member order of LocalRuntime; the lobby's kind has no counterpart
  // there and is dropped.
  return {runtime.mc_version, runtime.loader, runtime.modpack, runtime.mods};
}

LobbyLoaderKind runtime_loader_kind(const LobbyRuntime& runtime) {
  return runtime.loader ? runtime.loader->type : LobbyLoaderKind::kVanilla;
}

std::string mismatch_error_key(const JoinLobbyResponse& response) {
  // An absent reason compares unequal, so no separate check is needed. A full lobby wins even if
  // blocking mismatches are listed too.
  if (response.reason == "LOBBY_FULL") return "lobby.error.full";
  for (const Mismatch& mismatch : response.compatibility.mismatches) {
    // Only blocking mismatches count. With a non-blocking "mods" entry followed by a blocking
    // "loader_version" entry, the answer is "lobby.error.loaderMismatch".
    if (mismatch.enforcement != "block") continue;
    const auto& field = mismatch.field;
    if (field == "mods") return "lobby.error.modsMismatch";
    if (field == "loader" || field == "loader_version") return "lobby.error.loaderMismatch";
    if (field == "modpack" || field == "modpack_version") return "lobby.error.modpackMismatch";
    if (field == "mc_version") return "lobby.error.mcVersionMismatch";
    // A blocking mismatch in an unfamiliar field ends the search, even if a known one follows.
    return "lobby.error.incompatible";
  }
  return "lobby.error.incompatible";
}

// The id is percent-encoded so that a slash in it cannot start a new segment: "a/b" with tail
// "/join" gives "lobbies/a%2Fb/join". The tail is appended as it stands and must bring its own
// slash.
std::string lobby_path(std::string_view session_id, std::string_view tail) {
  return fmt::format("lobbies/{}{}", util::text::url_encode(session_id), tail);
}

LobbyRequests::LobbyRequests(std::optional<http::HttpClient> client) : client_(std::move(client)) {}

// Inserts the slash itself, so paths are passed without a leading one.
std::string LobbyRequests::url(std::string_view path) {
  return fmt::format("{}/{}", kCoopBaseUrl, path);
}

http::RequestOptions LobbyRequests::options(std::string method, std::string path,
                                            std::string context, std::string token,
                                            std::uint32_t attempts) const {
  auto options = http::new_request_options(std::move(method), url(path));
  options.context = std::move(context);
  // Always sets the bearer, which is why health has to clear it again when it has no token.
  options.bearer = std::move(token);
  options.max_attempts = attempts;
  // The pause matters only when a second attempt is allowed.
  if (attempts > 1) options.retry_delay = std::chrono::seconds(1);
  if (client_) options.client = *client_;
  return options;
}

boost::asio::awaitable<CreateLobbyResponse> LobbyRequests::create_lobby(
    std::string token, CreateLobbyRequest request) const {
  // Allows two attempts but, unlike leaving and kicking, is not marked idempotent, since creating
  // a lobby twice is not the same as creating it once.
  auto sent = options("POST", "lobbies", "coop: create lobby", std::move(token), 2);
  sent.with_json_body(request);
  co_return co_await http::request_json<CreateLobbyResponse>(std::move(sent));
}

boost::asio::awaitable<std::optional<LobbyInfo>> LobbyRequests::get_lobby(
    std::string token, std::string session_id) const {
  try {
    co_return co_await http::request_json_or_not_found<LobbyInfo>(
        options("GET", lobby_path(session_id), "coop: get lobby", std::move(token), 2), "lobby");
  } catch (const http::HttpRequestError& failure) {
    // Only the not-found kind means there is no lobby; other failures are thrown on, so a network
    // problem is not mistaken for a closed lobby.
    if (failure.kind() != http::HttpRequestError::Kind::NotFound) throw;
  }
  co_return std::nullopt;
}

boost::asio::awaitable<void> LobbyRequests::close_lobby(std::string token,
                                                        std::string session_id) const {
  co_await http::request_no_content(
      options("DELETE", lobby_path(session_id), "coop: close lobby", std::move(token), 2));
}

boost::asio::awaitable<void> LobbyRequests::leave_lobby(std::string token,
                                                        std::string session_id) const {
  auto sent =
      options("POST", lobby_path(session_id, "/leave"), "coop: leave lobby", std::move(token), 2);
  // Leaving twice leaves once: the second attempt is safe.
  sent.idempotent = true;
  co_await http::request_no_content(std::move(sent));
}

boost::asio::awaitable<JoinLobbyResponse> LobbyRequests::join_lobby(
    std::string token, std::string session_id, JoinLobbyRequest request) const {
  auto sent =
      options("POST", lobby_path(session_id, "/join"), "coop: join lobby", std::move(token), 2);
  sent.with_json_body(request);
  std::optional<JoinLobbyResponse> refused;
  try {
    co_return co_await http::request_json<JoinLobbyResponse>(std::move(sent));
  } catch (const http::HttpRequestError& failure) {
    // Only a reply that arrived but did not decode is worth a second look at its body.
    if (failure.kind() != http::HttpRequestError::Kind::Decode) throw;
    refused = refusal_of_unreadable_reply(failure.body());
    // Rethrows the original decode failure when the body admits the player or stays unreadable, so
    // an admission whose reply is damaged still ends as an error.
    if (!refused) throw;
  }
  co_return std::move(*refused);
}

boost::asio::awaitable<void> LobbyRequests::heartbeat(std::string token,
                                                      std::string session_id) const {
  // A single attempt: a failed heartbeat is reported at once without the retry delay.
  co_await http::request_no_content(options("POST", lobby_path(session_id, "/heartbeat"),
                                            "coop: heartbeat", std::move(token), 1));
}

boost::asio::awaitable<void> LobbyRequests::kick_player(std::string token, std::string session_id,
                                                        std::string uuid) const {
  auto sent =
      options("POST", lobby_path(session_id, "/kick"), "coop: kick player", std::move(token), 2);
  sent.with_json_body(KickBody{std::move(uuid)});
  // Removing a player twice removes them once: the second attempt is safe.
  sent.idempotent = true;
  co_await http::request_no_content(std::move(sent));
}

boost::asio::awaitable<void> LobbyRequests::health(std::optional<std::string> token) const {
  auto sent = options("GET", "lobbies/health", "coop: service check", token.value_or(""), 1);
  if (!token) sent.bearer.reset();
  co_await http::request_text(std::move(sent));
}

}  // namespace fernwick::coop::api
