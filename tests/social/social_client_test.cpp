/*
 * Tests the client's building blocks without sending a request: joining URLs, getting a token from
 * the session and preparing request options. Feature calls combine these three steps, so the retry
 * policy and the session errors they show are decided here.
 */
#include "social/social_client.h"

#include <gtest/gtest.h>

#include "social/social_error.h"
#include "support/fakes/fake_product_session.h"
#include "support/run_async.h"

namespace fernwick::social {
namespace {

using namespace std::chrono_literals;

SocialClient client_of(test::FakeProductSession& session, std::string base) {
  return session.client_for(std::move(base));
}

TEST(SocialClientTest, QueryPairsWithoutAValueAreLeftOutAndValuesAreEncoded) {
  auto session = test::FakeProductSession::signed_out();
  const SocialClient client = client_of(session, "https://api.example/api/v1/social");
  struct Case {
    QueryPairs pairs;
    std::string url;
  };
  // A pair with no value is dropped, while an empty string is a value and gives "cursor=". If
  // every pair is dropped, the question mark goes too. Spaces become %20 here, not a plus.
  const Case cases[] = {
      {{}, "https://api.example/api/v1/social/posts"},
      {{{"cursor", std::nullopt}, {"limit", "10"}},
       "https://api.example/api/v1/social/posts?limit=10"},
      {{{"cursor", std::nullopt}, {"mode", std::nullopt}},
       "https://api.example/api/v1/social/posts"},
      {{{"q", "a &/\xc3\xbc"}, {"mode", "x"}},
       "https://api.example/api/v1/social/posts?q=a%20%26%2F%C3%BC&mode=x"},
      {{{"cursor", ""}}, "https://api.example/api/v1/social/posts?cursor="},
  };
  for (const Case& c : cases) EXPECT_EQ(client.url_with_query("posts", c.pairs), c.url);
  EXPECT_EQ(client.url("me/profile"), "https://api.example/api/v1/social/me/profile");
}

TEST(SocialClientTest, ARequiredSessionAnswersTheKeyOfWhatIsMissing) {
  // The outcome is either the token or the error text, depending on whether required_token returns
  // or throws; both branches below compare with it.
  struct Case {
    test::FakeProductSession session;
    std::string outcome;
  };
  // Not const, because the client is made from a mutable session.
  Case cases[] = {
      {test::FakeProductSession::signed_in("tok"), "tok"},
      {test::FakeProductSession::session_gone(), "social.error.accountUnavailable"},
      {test::FakeProductSession::signed_out(), "social.error.signInRequired"},
  };
  for (Case& c : cases) {
    const SocialClient client = client_of(c.session, "https://api.example");
    try {
      EXPECT_EQ(test::run_async(client.required_token()), c.outcome);
    } catch (const SocialError& e) {
      EXPECT_EQ(std::string(e.what()), c.outcome);
    }
    // The optional variant does not throw for a missing session; it hands back whatever token the
    // session holds.
    EXPECT_EQ(test::run_async(client.optional_token()), c.session.token);
  }
}

TEST(SocialClientTest, ReadsAreSentTwiceOneSecondApartAndWritesOnce) {
  auto session = test::FakeProductSession::signed_in();
  const SocialClient client = client_of(session, "https://api.example");
  // This only fills in the options. Retrying is decided by the method: a GET can be repeated
  // without changing anything, whereas a repeated write could take effect twice.
  const auto read = client.request("GET", client.url("posts"), "social: feed", "tok");
  EXPECT_EQ(read.method, "GET");
  EXPECT_EQ(read.context, "social: feed");
  EXPECT_EQ(read.max_attempts, 2u);
  EXPECT_EQ(read.retry_delay, 1s);
  EXPECT_EQ(read.bearer, "tok");
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    const auto write = client.request(method, client.url("posts"), "social: x", std::nullopt);
    EXPECT_EQ(write.max_attempts, 1u) << method;
    // With a single attempt there is nothing to wait for, so the delay is zero.
    EXPECT_EQ(write.retry_delay, 0s) << method;
    EXPECT_EQ(write.bearer, std::nullopt);
  }
}

}  // namespace
}  // namespace fernwick::social
