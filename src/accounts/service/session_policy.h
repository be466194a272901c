#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/account_list.h"
#include "accounts/service/service_records.h"
#include "core/async_lock.h"

namespace fernwick::accounts::service {

/// An access token counts as usable only until this long before its expiry.
inline constexpr std::chrono::seconds kAccessTokenMargin{60};
/// After a refresh failure that keeps the session, no refresh is tried for this long.
inline constexpr std::chrono::seconds kRetryPause{60};

/// The session of the product account: hands out a usable access token, refreshes it at the
/// service's token endpoint (one refresh at a time), signs the account out when its refresh
/// token expired or was refused (400, 401, 403). Never fails towards its callers.
class SessionPolicy {
 public:
  struct Dependencies {
    accounts::AccountList& accounts;
    /// The account service's base ("{}/oauth/token", "{}/oauth/revoke", "{}/me").
    std::function<std::string()> auth_base_url;
    /// Tells the co-op part and the page (fernwick:changed) that the product account changed.
    std::function<void(const std::optional<FernwickAccount>&)> announce_change;
  };

  explicit SessionPolicy(Dependencies dependencies);

  /// The stored access token when it is usable now, else none.
  [[nodiscard]] std::optional<std::string> valid_access_token() const;

  /// A usable access token of the product account, refreshed when due; none when there is no
  /// product account, no usable session, or a refresh failed.
  boost::asio::awaitable<std::optional<std::string>> ensure_session();

  /// The product account's view after the session policy ran; none without one.
  boost::asio::awaitable<std::optional<FernwickAccount>> current_account();

  /// Signs the product account out at once, then revokes its refresh token at the service; a
  /// failed revoke is only logged.
  boost::asio::awaitable<void> logout();

  /// Removes the product account from the list and announces the change.
  void sign_out();

 private:
  boost::asio::awaitable<std::optional<std::string>> refresh_locked();

  Dependencies deps_;
  AsyncLock refresh_lock_;
  std::mutex failure_mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_soft_failure_;
};

}  // namespace fernwick::accounts::service
