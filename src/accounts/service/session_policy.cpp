/*
 * Keeps the stored session usable by handing out its access token and refreshing it close to
 * expiry. ensure_session answers from the account list when it can; otherwise it queues on
 * refresh_lock_, and refresh_locked looks again, asks the token endpoint and writes the new
 * session back. A refusal by the service removes the account, while other request failures keep it
 * and start a pause before the next attempt. logout works in the opposite direction, removing the
 * account locally before it contacts the service.
 */
#include "accounts/service/session_policy.h"

#include <boost/asio/this_coro.hpp>

#include "accounts/log_targets.h"
#include "accounts/service/product_account_log.h"
#include "core/log.h"
#include "net/http/request.h"

namespace fernwick::accounts::service {
namespace {

struct RefreshBody {
  std::string grant_type = "REFRESH_TOKEN";
  std::string refresh_token;
};

struct RevokeBody {
  std::string refresh_token;
};

// A token without a known expiry counts as unusable. With the 60 s margin, a token expiring at
// 12:00:00 is handed out until just before 11:59:00, which leaves a request time to arrive while
// it is valid.
bool usable(const records::FernwickSession& session, records::UtcNanos now) {
  return session.access_token && session.access_token_expires_at &&
         now < *session.access_token_expires_at - kAccessTokenMargin;
}

// Only an answer with an HTTP status can end the session. A connection failure returns false at
// once, a missing status becomes 0 and matches nothing, and a 500 keeps the account for a later
// attempt.
bool signs_out(const net::http::HttpRequestError& failure) {
  using K = net::http::HttpRequestError::Kind;
  if (failure.kind() != K::Status && failure.kind() != K::StatusHinted) return false;
  const auto status = failure.status().value_or(0);
  return status == 400 || status == 401 || status == 403;
}

}  // namespace
}  // namespace fernwick::accounts::service

template <>
struct fernwick::serde::Record<fernwick::accounts::service::RefreshBody> {
  using T = fernwick::accounts::service::RefreshBody;
  static constexpr std::string_view name = "RefreshBody";
  static constexpr auto fields =
      std::tuple{field("grantType", &T::grant_type), field("refreshToken", &T::refresh_token)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::service::RevokeBody> {
  using T = fernwick::accounts::service::RevokeBody;
  static constexpr std::string_view name = "RevokeBody";
  static constexpr auto fields = std::tuple{field("refreshToken", &T::refresh_token)};
};

namespace fernwick::accounts::service {

namespace {

net::http::RequestOptions refresh_request(const std::string& base,
                                          const std::string& refresh_token) {
  auto options = net::http::new_request_options("POST", base + "/oauth/token");
  options.context = "Fernwick account";
  RefreshBody body;
  body.refresh_token = refresh_token;
  options.with_json_body(body);
  return options;
}

net::http::RequestOptions revoke_request(const std::string& base,
                                         const std::string& refresh_token) {
  auto options = net::http::new_request_options("POST", base + "/oauth/revoke");
  options.context = "Fernwick account";
  options.with_json_body(RevokeBody{refresh_token});
  return options;
}

}  // namespace

SessionPolicy::SessionPolicy(Dependencies dependencies) : deps_(std::move(dependencies)) {}

std::optional<std::string> SessionPolicy::valid_access_token() const {
  const auto product = deps_.accounts.find_fernwick();
  if (!product || !usable(product->session, records::now_utc())) return std::nullopt;
  return product->session.access_token;
}

void SessionPolicy::sign_out() {
  deps_.accounts.remove_fernwick_profile();
  // The account is removed before the announcement, so listeners that read the list no longer find
  // it; nullopt stands for no account.
  if (deps_.announce_change) deps_.announce_change(std::nullopt);
}

boost::asio::awaitable<std::optional<std::string>> SessionPolicy::ensure_session() {
  if (auto token = valid_access_token()) co_return token;
  // The guard lives in the coroutine frame until refresh_locked has finished, so a second refresh
  // cannot start while the first awaits its answer.
  const auto guard = co_await refresh_lock_.lock();
  co_return co_await refresh_locked();
}

boost::asio::awaitable<std::optional<std::string>> SessionPolicy::refresh_locked() {
  // Another caller may have refreshed while this one queued. If two calls find the token expired,
  // the first fetches a new one and the second returns it here without sending the refresh token
  // again.
  if (auto token = valid_access_token()) co_return token;
  {
    std::lock_guard lock(failure_mutex_);
    // The steady clock keeps the pause independent of changes to the system time. After a failure
    // at second 0, a call at second 59 gets none and one at second 60 tries again.
    if (last_soft_failure_ && std::chrono::steady_clock::now() - *last_soft_failure_ < kRetryPause)
      co_return std::nullopt;
  }
  const auto product = deps_.accounts.find_fernwick();
  if (!product || !product->session.refresh_token) co_return std::nullopt;
  // A refresh token without a stated expiry is tried anyway; the service then decides whether it
  // still holds.
  if (product->session.refresh_token_expires_at &&
      records::now_utc() >= *product->session.refresh_token_expires_at) {
    product_account_log().info("fernwick: refresh token expired, signing out");
    sign_out();
    co_return std::nullopt;
  }
  auto options = refresh_request(deps_.auth_base_url(), *product->session.refresh_token);
  std::optional<TokenResponse> answer;
  std::optional<net::http::HttpRequestError> failure;
  try {
    answer = co_await request_tokens(std::move(options));
  } catch (const net::http::HttpRequestError& e) {
    failure = e;
  }
  // Past the try block either answer or failure is set, which is why failure can be dereferenced
  // once answer is ruled out.
  if (answer) {
    deps_.accounts.update_fernwick_session(product->unique_id,
                                           session_from_token_response(*answer));
    co_return answer->access_token;
  }
  if (signs_out(*failure)) {
    product_account_log().info("fernwick: refresh token rejected, signing out: {}",
                               failure->what());
    sign_out();
    co_return std::nullopt;
  }
  {
    std::lock_guard lock(failure_mutex_);
    // Starts the pause checked above, so callers do not send a request each time while the service
    // is failing.
    last_soft_failure_ = std::chrono::steady_clock::now();
  }
  product_account_log().warn("fernwick: token refresh failed, keeping the session: {}",
                             failure->what());
  co_return std::nullopt;
}

boost::asio::awaitable<std::optional<FernwickAccount>> SessionPolicy::current_account() {
  if (!deps_.accounts.find_fernwick()) co_return std::nullopt;
  (void)co_await ensure_session();
  // Looked up again, because ensure_session may have replaced the session or signed the account
  // out. Its token is ignored: a failed refresh still shows the account as long as it is stored.
  const auto product = deps_.accounts.find_fernwick();
  if (!product) co_return std::nullopt;
  co_return fernwick_account_view(*product);
}

boost::asio::awaitable<void> SessionPolicy::logout() {
  // Read before sign_out, because the refresh token is needed for the revoke request after the
  // account has left the list.
  const auto product = deps_.accounts.find_fernwick();
  sign_out();
  if (!product || !product->session.refresh_token) co_return;
  auto options = revoke_request(deps_.auth_base_url(), *product->session.refresh_token);
  std::string failure;
  try {
    co_await net::http::request_no_content(std::move(options));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) product_account_log().warn("fernwick: token revoke failed: {}", failure);
}

}  // namespace fernwick::accounts::service
