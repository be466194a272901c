#pragma once

#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace fernwick::social {

/// The product account as the social and catalogue requests see it.
struct ProductSession {
  /// A usable access token, refreshed when due; none without a usable session. Never fails.
  std::function<boost::asio::awaitable<std::optional<std::string>>()> ensure_token;
  /// Whether the account list holds a product account (with or without a usable session).
  std::function<bool()> has_account;
};

/// The session of the running launcher's product account (FERNWICK_ACCOUNT, PROFILES_CONFIG).
ProductSession product_account_session();

}  // namespace fernwick::social
