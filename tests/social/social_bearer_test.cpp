/*
 * Fixes the rule for when the account token may be attached to a request: over https to any host,
 * or over plain http to the local machine. One test covers the decision on the URL, the other how
 * it is enforced on request options.
 */
#include "social/social_bearer.h"

#include <gtest/gtest.h>

#include "social/social_error.h"

namespace fernwick::social {
namespace {

TEST(SocialBearerTest, TheTokenTravelsOnlyOverHttpsOrToThisMachine) {
  const std::pair<std::string, bool> cases[] = {
      {"https://api.fernwick.app/api/v1/social/posts", true},
      {"HTTPS://api.fernwick.app/x", true},
      {"http://127.0.0.1:8080/api", true},
      {"http://127.9.9.9/api", true},
      {"http://localhost:1/api", true},
      {"http://LocalHost/api", true},
      {"http://[::1]:80/api", true},
      {"http://api.fernwick.app/api/v1/social/posts", false},
      {"http://127.0.0.1.evil.example/api", false},
      {"http://localhost.evil.example/api", false},
      {"http://10.0.0.1/api", false},
      {"ftp://127.0.0.1/api", false},
      {"/api/v1/social/posts", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(may_carry_token(url), allowed) << url;
}

TEST(SocialBearerTest, ATokenForPlainHttpElsewhereIsRefusedBeforeSending) {
  auto options = net::http::new_request_options("GET", "http://api.fernwick.app:8080/posts");
  options.context = "social: feed";
  // Having no token is fine for any URL and leaves the options unchanged.
  with_optional_bearer(options, std::nullopt);
  EXPECT_EQ(options.bearer, std::nullopt);
  try {
    with_optional_bearer(options, std::string("secret-token"));
    ADD_FAILURE() << "the token was accepted";
  } catch (const SocialError& e) {
    // The message names the origin without the path, and does not contain the token.
    EXPECT_EQ(std::string(e.what()),
              "social: feed: the account token is sent only over https, not to "
              "http://api.fernwick.app:8080");
  }
  // The check comes before the assignment, so a refused token is not left in the options.
  EXPECT_EQ(options.bearer, std::nullopt);

  auto secure = net::http::new_request_options("GET", "https://api.fernwick.app/posts");
  with_optional_bearer(secure, std::string("secret-token"));
  EXPECT_EQ(secure.bearer, "secret-token");
}

}  // namespace
}  // namespace fernwick::social
