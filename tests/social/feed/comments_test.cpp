/*
 * Checks the requests for comments, followers and following, and the differing demands that adding
 * and deleting a comment place on the reply. Calls run one after another against a fake social
 * service, which records them in that order, so a test can match requests to calls by index. The
 * listings are tried with a signed-out session and the two changes with a signed-in one.
 */
#include "social/feed/comments.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "serde/json.h"
#include "support/fakes/fake_product_session.h"
#include "support/fakes/fake_social_services.h"
#include "support/run_async.h"

namespace fernwick::social::feed {
namespace {

using test::FakeProductSession;
using test::FakeResponse;
using test::FakeSocialServices;

class CommentsTest : public ::testing::Test {
 protected:
  SocialClient client(FakeProductSession& session) {
    return session.client_for(fake_.social_base());
  }

  FakeSocialServices fake_;
};

TEST_F(CommentsTest, ListingsCarryOnlyTheCursor) {
  // The wildcard answers all four listings alike, so a wrongly built path shows up in the target
  // checks below instead of as a failed call.
  fake_.server.on("GET", "/*").reply(FakeResponse::json(R"({"items":[]})"));
  auto session = FakeProductSession::signed_out();
  test::run_async(comments(client(session), "p 1", std::nullopt));
  test::run_async(comments(client(session), "p1", "a b/c"));
  // An empty cursor is still a cursor: it is sent as cursor= with nothing after it, while nullopt
  // leaves the query out altogether.
  test::run_async(followers(client(session), "ann", ""));
  test::run_async(following(client(session), "a/b", std::nullopt));
  const auto requests = fake_.server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].target, "/api/v1/social/posts/p%201/comments");
  EXPECT_EQ(requests[1].target, "/api/v1/social/posts/p1/comments?cursor=a%20b%2Fc");
  EXPECT_EQ(requests[2].target, "/api/v1/social/profiles/ann/followers?cursor=");
  EXPECT_EQ(requests[3].target, "/api/v1/social/profiles/a%2Fb/following");
  for (const auto& r : requests) EXPECT_EQ(r.header("Authorization"), std::nullopt);
}

TEST_F(CommentsTest, ACommentMustBeAnsweredAsJsonAndADeleteNeedNot) {
  // Both routes answer 204 with no body. Adding has to parse a comment from it and fails at the
  // first byte, while deleting accepts the empty reply.
  fake_.server.on("POST", FakeSocialServices::social("posts/p1/comments"))
      .reply(FakeResponse::status_only(204));
  fake_.server.on("DELETE", FakeSocialServices::social("comments/c1"))
      .reply(FakeResponse::status_only(204));
  auto session = FakeProductSession::signed_in();
  EXPECT_EQ(test::run_async_error(add_comment(client(session), "p1", "")),
            "Failed to parse social: add comment response (HTTP 204 No Content): EOF while parsing "
            "a value at line 1 column 0 | body: ");
  // Empty text is passed on to the service unchanged, not refused beforehand.
  EXPECT_EQ(fake_.server.requests().at(0).body, R"({"text":""})");
  test::run_async(delete_comment(client(session), "c1"));
  // One request for each call: the unreadable reply to the POST must not cause a second one, which
  // could post the comment twice.
  EXPECT_EQ(fake_.server.count(), 2u);
}

}  // namespace
}  // namespace fernwick::social::feed
