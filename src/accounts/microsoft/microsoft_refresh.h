#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/account_list.h"
#include "accounts/microsoft/endpoints.h"
#include "core/async_lock.h"

namespace fernwick::accounts::microsoft {

inline constexpr std::string_view kMicrosoftAccountNotFound = "Microsoft аккаунт не найден";

/// Renews the tokens of stored Microsoft accounts. One renewal at a time per account: a caller
/// that waited for another's renewal finds the fresh tokens and sends nothing, so a refresh
/// token is never redeemed twice. A renewal writes back only the token records and
/// invalid_token into the stored entry, so play time and renames made meanwhile survive.
class MicrosoftRefresh {
 public:
  MicrosoftRefresh(accounts::AccountList& accounts, microsoft::MicrosoftEndpoints endpoints,
                   std::function<std::string()> client_id);

  /// The start-up and launch refresh: every Microsoft account whose game token is within the
  /// margin of its expiry, or whose Microsoft token expired, is renewed. A rejected renewal
  /// marks the account invalid_token; an unreachable service (no answer, 429, 5xx) changes
  /// nothing; a success clears invalid_token. Never fails.
  boost::asio::awaitable<void> refresh_accounts();

  /// The game token of the stored Microsoft account with this id, renewed first when it is
  /// within the margin of its expiry. Throws AccountsError kMicrosoftAccountNotFound or the
  /// renewal's text.
  boost::asio::awaitable<std::string> ensure_fresh_microsoft_token(records::Uuid id);

 private:
  std::shared_ptr<AsyncLock> lock_for(const records::Uuid& id);
  boost::asio::awaitable<void> refresh_for_launch(records::Uuid id);

  accounts::AccountList& accounts_;
  microsoft::MicrosoftEndpoints endpoints_;
  std::function<std::string()> client_id_;
  std::mutex locks_mutex_;
  std::map<records::Uuid, std::shared_ptr<AsyncLock>> locks_;
};

}  // namespace fernwick::accounts::microsoft
