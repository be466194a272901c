#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace fernwick::shell {

/// What a request brings that decides whether it may reach the launcher.
struct RequestCredentials {
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> authorization;  ///< the Authorization header
  std::optional<std::string_view> cookie;         ///< the Cookie header
};

/// The name of the session cookie that /auth sets for a browser view.
inline constexpr std::string_view kSessionCookie = "fw_session";

/// The bridge's own address and secret, against which every request is checked.
class BridgeGate {
 public:
  BridgeGate(std::uint16_t port, std::string secret);

  /// The request comes to this server by its own address: `Host` is exactly
  /// "127.0.0.1:PORT" (so a foreign name resolved to loopback is refused) and an `Origin`, when
  /// sent, is exactly "http://127.0.0.1:PORT".
  bool same_origin(const RequestCredentials& credentials) const;

  /// same_origin() and the secret presented as "Bearer <secret>", or a session cookie that
  /// /auth handed out.
  bool admits(const RequestCredentials& credentials) const;

  /// Opens a browser session when `token` is the secret itself or the launch token (which
  /// works once): a fresh random session value, never the secret, so a cookie that leaks does
  /// not open the call interface to scripts. Nothing when the token opens nothing.
  std::optional<std::string> open_session(std::string_view token);

  /// A fresh single-use token for opening a browser view. It travels only inside a file that
  /// only the user can read, never on a command line.
  std::string issue_launch_token();

  /// Whether `token` is the launch token and still unused.
  bool launch_token_open(std::string_view token) const;

  /// The Set-Cookie value that /auth answers for a session value.
  static std::string session_cookie(std::string_view session);

  const std::string& origin() const { return origin_; }
  const std::string& host() const { return host_; }

 private:
  std::string host_;
  std::string origin_;
  std::string secret_;
  mutable std::mutex mutex_;
  std::string launch_token_;
  std::set<std::string, std::less<>> sessions_;
};

/// The value of cookie `name` in a Cookie header ("a=1; b=2"), or nothing.
std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name);

}  // namespace fernwick::shell
