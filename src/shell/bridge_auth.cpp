/*
 * Decides whether a request may reach the bridge, judging by its Host, Origin, Authorization and
 * Cookie headers. open_session() trades the secret or the current launch token for a new session
 * value, which admits() later accepts from the cookie. The mutex guards the launch token and the
 * session set; host, origin and secret are fixed at construction and read without it.
 */
#include "shell/bridge_auth.h"

#include <fmt/format.h>

#include "shell/bridge_secret.h"

namespace fernwick::shell {
namespace {

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

BridgeGate::BridgeGate(std::uint16_t port, std::string secret)
    : host_(fmt::format("127.0.0.1:{}", port)),
      origin_(fmt::format("http://127.0.0.1:{}", port)),
      secret_(std::move(secret)) {}

bool BridgeGate::same_origin(const RequestCredentials& credentials) const {
  if (!credentials.host || *credentials.host != host_) return false;
  return !credentials.origin || *credentials.origin == origin_;
}

bool BridgeGate::admits(const RequestCredentials& credentials) const {
  if (!same_origin(credentials)) return false;
  if (credentials.authorization) {
    constexpr std::string_view kBearer = "Bearer ";
    const std::string_view value = trim_spaces(*credentials.authorization);
    if (value.starts_with(kBearer) && secret_matches(value.substr(kBearer.size()), secret_)) {
      return true;
    }
  }
  // A wrong or malformed Authorization header is not final: the cookie can still admit the
  // request.
  if (credentials.cookie) {
    const auto session = cookie_value(*credentials.cookie, kSessionCookie);
    if (!session) return false;
    std::lock_guard lock(mutex_);
    // A set lookup would order strings by their first differing byte; secret_matches() compares
    // the content in constant time.
    for (const std::string& open : sessions_) {
      if (secret_matches(*session, open)) return true;
    }
  }
  return false;
}

std::optional<std::string> BridgeGate::open_session(std::string_view token) {
  std::lock_guard lock(mutex_);
  if (!secret_matches(token, secret_)) {
    if (launch_token_.empty() || !secret_matches(token, launch_token_)) return std::nullopt;
    // Spent under the same lock as the check, so two simultaneous requests cannot both use it.
    // Signing in with the secret leaves it unspent.
    launch_token_.clear();
  }
  std::string session = generate_secret();
  sessions_.insert(session);
  return session;
}

std::string BridgeGate::issue_launch_token() {
  std::lock_guard lock(mutex_);
  // Replaces any unused token, so only the latest one opens a session.
  launch_token_ = generate_secret();
  return launch_token_;
}

bool BridgeGate::launch_token_open(std::string_view token) const {
  std::lock_guard lock(mutex_);
  return !launch_token_.empty() && secret_matches(token, launch_token_);
}

std::string BridgeGate::session_cookie(std::string_view session) {
  return fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kSessionCookie, session);
}

std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const size_t end = header.find(';');
    const std::string_view pair = trim_spaces(header.substr(0, end));
    // For "a=1; b=2" this leaves " b=2". Without the npos case, end + 1 would wrap to 0 and the
    // loop would never finish.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && trim_spaces(pair.substr(0, equals)) == name) {
      return trim_spaces(pair.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace fernwick::shell
