#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "coop/api/lobby_records.h"
#include "net/http/http_client.h"
#include "net/http/request_options.h"

namespace fernwick::coop::api {

/// The requests of the co-op service. Every one fails with net::http::HttpRequestError.
class LobbyRequests {
 public:
  /// `client`: the shared client (saved proxy, time-out and the process's host map) when none.
  explicit LobbyRequests(std::optional<net::http::HttpClient> client = std::nullopt);

  boost::asio::awaitable<CreateLobbyResponse> create_lobby(std::string token,
                                                           CreateLobbyRequest request) const;
  /// The lobby, or none when the service answers 404 or a blank success.
  boost::asio::awaitable<std::optional<LobbyInfo>> get_lobby(std::string token,
                                                             std::string session_id) const;
  boost::asio::awaitable<void> close_lobby(std::string token, std::string session_id) const;
  boost::asio::awaitable<void> leave_lobby(std::string token, std::string session_id) const;
  boost::asio::awaitable<JoinLobbyResponse> join_lobby(std::string token, std::string session_id,
                                                       JoinLobbyRequest request) const;
  boost::asio::awaitable<void> heartbeat(std::string token, std::string session_id) const;
  boost::asio::awaitable<void> kick_player(std::string token, std::string session_id,
                                           std::string uuid) const;
  /// GET of the service's health; the token goes along when there is one.
  boost::asio::awaitable<void> health(std::optional<std::string> token) const;

  /// The URL of `path` under the service's base.
  static std::string url(std::string_view path);

 private:
  [[nodiscard]] net::http::RequestOptions options(std::string method, std::string path,
                                                  std::string context, std::string token,
                                                  std::uint32_t attempts) const;

  std::optional<net::http::HttpClient> client_;
};

/// The session id as one path segment.
std::string lobby_path(std::string_view session_id, std::string_view tail = {});

}  // namespace fernwick::coop::api
