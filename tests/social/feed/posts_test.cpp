/*
 * Drives the post calls of the feed through a real client against an in-process fake server, then
 * compares the recorded requests with the exact targets, headers and bodies expected. Each test
 * first registers replies on the shared fake, then picks a session state, runs the call to
 * completion and reads the records back. Records pile up within a test, so one that counts
 * requests in stages clears them in between. Refused calls are checked by their error text
 * together with a request count of zero.
 */
#include "social/feed/posts.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "net/http/http_error.h"
#include "serde/json.h"
#include "social/social_error.h"
#include "support/fakes/fake_product_session.h"
#include "support/fakes/fake_social_services.h"
#include "support/run_async.h"

namespace fernwick::social::feed {
namespace {

using namespace std::chrono_literals;
using test::FakeProductSession;
using test::FakeResponse;
using test::FakeSocialServices;

class PostsTest : public ::testing::Test {
 protected:
  SocialClient client(FakeProductSession& session) {
    return session.client_for(fake_.social_base());
  }

  FakeSocialServices fake_;
};

TEST_F(PostsTest, TheFeedSendsItsFilterInOrderAndTheTokenOnlyWhenSignedIn) {
  // One queued reply serves both calls below, because the fake repeats its last reply once the
  // queue is used up.
  fake_.server.on("GET", FakeSocialServices::social("posts"))
      .reply(FakeResponse::json(std::string(FakeSocialServices::kFeedPage)));
  auto in = FakeProductSession::signed_in();
  auto out = FakeProductSession::signed_out();
  // The values hold a space and an ampersand on purpose: "c 1" must arrive as c%201 and "a&b" as
  // a%26b, or the server would see an extra parameter.
  FeedQuery query{"c 1", 20, "video", "ann", "mods", "a&b", "following"};
  const FeedPage page = test::run_async(feed(client(in), query));
  EXPECT_EQ(serde::to_json(page),
            R"({"items":[{"id":"p1","text":"hi","author":{"nickname":"ann"}}],"nextCursor":"c2"})");
  (void)test::run_async(feed(client(out), FeedQuery{}));
  const auto requests = fake_.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query,
            "cursor=c%201&limit=20&type=video&author=ann&tag=mods&q=a%26b&mode=following");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer svc-token");
  // An empty query adds nothing to the target, not even a question mark.
  EXPECT_EQ(requests[1].target, "/api/v1/social/posts");
  EXPECT_EQ(requests[1].header("Authorization"), std::nullopt);
}

TEST_F(PostsTest, HostileIdentifiersReachOnlyTheirOwnPost) {
  // The catch-all route answers any method and path, so a request that strayed to another resource
  // would still be recorded and then fail the target comparison.
  fake_.server.on("*", "/*").reply(FakeResponse::status_only(204));
  auto session = FakeProductSession::signed_in();
  // Escaping happens once per byte of the raw identifier, so "%2F" becomes %252F and cannot turn
  // back into a slash when decoded. The explicit length 3 keeps the zero byte, at which a plain
  // literal would end.
  const std::pair<std::string, std::string> cases[] = {
      {"../me/profile", "/api/v1/social/posts/..%2Fme%2Fprofile/like"},
      {"x/../../me/profile", "/api/v1/social/posts/x%2F..%2F..%2Fme%2Fprofile/like"},
      {"a?b", "/api/v1/social/posts/a%3Fb/like"},
      {"%2F", "/api/v1/social/posts/%252F/like"},
      {std::string("p\0x", 3), "/api/v1/social/posts/p%00x/like"},
  };
  for (const auto& [id, target] : cases) {
    fake_.server.clear_records();
    // Passing false takes the like back, which is a DELETE on the same path without a body.
    test::run_async(like_post(client(session), id, false));
    const auto requests = fake_.server.requests();
    ASSERT_EQ(requests.size(), 1u) << id;
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, target);
    EXPECT_EQ(requests[0].body, "");
  }
  // Dots are not escaped, so a bare ".." would still climb one level as a segment; it is refused
  // before anything is sent.
  fake_.server.clear_records();
  EXPECT_EQ(test::run_async_error(delete_post(client(session), "..")),
            "social: delete post: invalid identifier \"..\"");
  EXPECT_EQ(fake_.server.count(), 0u);
}

TEST_F(PostsTest, MarksArePostedWithAnEmptyObjectAndClearedWithoutABody) {
  // The unparseable body shows that a successful status is enough for these calls and that the
  // answer is not read as JSON.
  fake_.server.on("*", "/*").reply(FakeResponse::text(200, "not json"));
  auto session = FakeProductSession::signed_in();
  test::run_async(bookmark_post(client(session), "p1", true));
  test::run_async(view_post(client(session), "p1"));
  const auto requests = fake_.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/v1/social/posts/p1/bookmark");
  EXPECT_EQ(requests[0].body, "{}");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].path, "/api/v1/social/posts/p1/view");
  EXPECT_EQ(requests[1].body, "{}");
}

TEST_F(PostsTest, AReadIsRepeatedOnceASecondLaterAndAWriteNever) {
  auto session = FakeProductSession::signed_in();
  auto& read = fake_.server.on("GET", FakeSocialServices::social("posts/p1"));
  // Two different bodies tell the attempts apart: the error must quote the last one.
  read.reply(FakeResponse::text(503, " down ")).reply(FakeResponse::text(503, "still down"));
  EXPECT_EQ(test::run_async_error(post(client(session), "p1")),
            "social: post failed: HTTP 503 Service Unavailable — still down");
  auto requests = fake_.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_GE(requests[1].received_at - requests[0].received_at, 1s);

  fake_.server.clear_records();
  // The second reply would make a repeated POST succeed, so both the error and the count of 1
  // prove there was no second attempt.
  fake_.server.on("POST", FakeSocialServices::social("posts"))
      .reply(FakeResponse::text(503, "down"))
      .reply(FakeResponse::json(R"({"id":"new"})"));
  EXPECT_EQ(
      test::run_async_error(create_post(client(session), serde::parse_value(R"({"text":"x"})"))),
      "social: create post failed: HTTP 503 Service Unavailable — down");
  EXPECT_EQ(fake_.server.count(), 1u);
}

TEST_F(PostsTest, WithoutASessionTheWritesSendNothing) {
  auto gone = FakeProductSession::session_gone();
  auto out = FakeProductSession::signed_out();
  // The two missing-session states give different message keys: signed out asks for a sign-in,
  // while a session that is gone reports the account as unavailable.
  EXPECT_EQ(test::run_async_error(view_post(client(out), "p1")), "social.error.signInRequired");
  EXPECT_EQ(test::run_async_error(create_post(client(gone), serde::Value())),
            "social.error.accountUnavailable");
  // Reading bookmarks needs a session too, unlike the feed, which also goes out without a token.
  EXPECT_EQ(test::run_async_error(bookmarks(client(gone), std::nullopt)),
            "social.error.accountUnavailable");
  EXPECT_EQ(fake_.server.count(), 0u);
}

}  // namespace
}  // namespace fernwick::social::feed
