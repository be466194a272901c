#pragma once

#include <atomic>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "social/product_session.h"
#include "social/social_client.h"

namespace fernwick::test {

/// The product account as the social requests see it, set by the test: signed in (a token),
/// signed out (no account) or an account whose session is gone (an account, no token).
struct FakeProductSession {
  static FakeProductSession signed_in(std::string token = "svc-token") {
    return {std::move(token), true};
  }
  static FakeProductSession signed_out() { return {std::nullopt, false}; }
  static FakeProductSession session_gone() { return {std::nullopt, true}; }

  /// The session handed to the code under test; it reads this object, which must outlive it.
  [[nodiscard]] social::ProductSession session() {
    return {[this]() -> boost::asio::awaitable<std::optional<std::string>> {
              ++asks;
              co_return token;
            },
            [this] { return account; }};
  }

  /// A client of the service at `base` (a fake's social or catalogue base) with this session.
  [[nodiscard]] social::SocialClient client_for(std::string base) {
    return social::SocialClient({[base] { return base; }, session()});
  }

  std::optional<std::string> token;
  bool account = false;
  std::atomic<int> asks{0};
};

}  // namespace fernwick::test
