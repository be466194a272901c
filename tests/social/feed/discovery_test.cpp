/*
 * Checks when the discovery calls send the token and how suggestions fall back to a public list. A
 * signed-in request for suggestions is made first with the token; if it yields nothing usable, the
 * same address is asked again without it. The fake service replies by the presence of the header
 * and records what it saw, so each case can compare the answer, the number of requests and the
 * last header. The second test covers trending tags, trending posts and profile search.
 */
#include "social/feed/discovery.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/fakes/fake_product_session.h"
#include "support/fakes/fake_social_services.h"
#include "support/run_async.h"

namespace fernwick::social::feed {
namespace {

using test::FakeProductSession;
using test::FakeResponse;
using test::FakeSocialServices;

class DiscoveryTest : public ::testing::Test {
 protected:
  SocialClient client(FakeProductSession& session) {
    return session.client_for(fake_.social_base());
  }

  FakeSocialServices fake_;
};

TEST_F(DiscoveryTest, SuggestionsFallBackToThePublicListWithoutTheToken) {
  // The field personal is the reply to a request with the token, and requests is how many the call
  // should make in total. In the signed-out case personal must never be served.
  struct Case {
    bool signed_in;
    FakeResponse personal;
    std::string answer;
    std::size_t requests;
  };
  const std::string personal = R"([{"nickname":"a"},{"nickname":"b"}])";
  // An empty list, an object in place of an array, a 401 and text that is not JSON all lead to the
  // second request. The public reply is always [], so a non-empty answer can come only from the
  // personal one.
  const Case cases[] = {
      {true, FakeResponse::json(personal), personal, 1},
      {true, FakeResponse::json("[]"), "[]", 2},
      {true, FakeResponse::json(R"({"items":[1]})"), "[]", 2},
      {true, FakeResponse::text(401, "who"), "[]", 2},
      {true, FakeResponse::text(200, "not json"), "[]", 2},
      {false, FakeResponse::json(personal), "[]", 1},
  };
  for (const Case& c : cases) {
    // Without this the counts would add up over the cases, and the second would see 3 requests
    // instead of 2.
    fake_.server.clear_records();
    // The service tells the two requests apart by the token alone.
    fake_.server.on("GET", FakeSocialServices::social("suggested-profiles"))
        .reply_with([&c](const test::RecordedRequest& r) {
          return r.header("Authorization") ? c.personal : FakeResponse::json("[]");
        });
    auto session = c.signed_in ? FakeProductSession::signed_in() : FakeProductSession::signed_out();
    EXPECT_EQ(serde::to_json(test::run_async(suggested_profiles(client(session), 8))), c.answer);
    const auto requests = fake_.server.requests();
    ASSERT_EQ(requests.size(), c.requests);
    for (const auto& r : requests) EXPECT_EQ(r.query, "limit=8");
    // The last request has the token only if the personal reply was enough. With a reply of [] the
    // first request carries it and the second does not; signed out, the single request has none.
    EXPECT_EQ(requests.back().header("Authorization"),
              c.requests == 1 && c.signed_in ? std::optional<std::string>("Bearer svc-token")
                                             : std::nullopt);
  }
}

TEST_F(DiscoveryTest, TrendingTagsNeverCarryTheTokenAndPostsDo) {
  fake_.server.on("GET", "/*").reply(FakeResponse::json(R"({"items":[]})"));
  auto session = FakeProductSession::signed_in();
  test::run_async(trending_tags(client(session), "7d", 12));
  test::run_async(trending_posts(client(session), std::nullopt, 0));
  test::run_async(search_profiles(client(session), "", std::nullopt));
  const auto requests = fake_.server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/api/v1/social/tags/trending?period=7d&limit=12");
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  // Three calls but two asks: the tags call never asked the session for a token, while posts and
  // search did.
  EXPECT_EQ(session.asks.load(), 2);
  // A limit of 0 is sent as a value, whereas the absent period leaves no key behind. The empty
  // search text below likewise still appears as q=.
  EXPECT_EQ(requests[1].target, "/api/v1/social/posts/trending?limit=0");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer svc-token");
  EXPECT_EQ(requests[2].target, "/api/v1/social/profiles?q=");
}

}  // namespace
}  // namespace fernwick::social::feed
