/*
 * Checks how the server catalogue calls build their requests and read the replies, against a fake
 * HTTP service. Each call gets a client made from a fake session and the address of fake_, and
 * run_async waits for its result, so recorded requests can be examined straight afterwards. The
 * catalogue page goes out with the session's token, while rules and details go out without it. The
 * three also differ in strictness: a page must have its known shape, rules must be an array, and
 * details may be any JSON.
 */
#include "social/catalog/server_catalog.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "serde/json.h"
#include "support/fakes/fake_product_session.h"
#include "support/fakes/fake_social_services.h"
#include "support/run_async.h"

namespace fernwick::social::catalog {
namespace {

using test::FakeProductSession;
using test::FakeResponse;
using test::FakeSocialServices;

class ServerCatalogTest : public ::testing::Test {
 protected:
  SocialClient client(FakeProductSession& session) {
    return session.client_for(fake_.servers_base());
  }

  FakeSocialServices fake_;
};

TEST_F(ServerCatalogTest, APageKeepsItsEntriesAndPagingAndDropsTheRest) {
  // Each pair is a reply and the page written back from it. Unknown keys such as x are dropped, a
  // missing content becomes [] and a missing page becomes null, so the written form has both keys
  // in all three cases.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"content":[{"id":"s1","name":"A"}],"page":{"number":3,"size":50},"x":1})",
       R"({"content":[{"id":"s1","name":"A"}],"page":{"number":3,"size":50}})"},
      {"{}", R"({"content":[],"page":null})"},
      {R"({"content":[],"page":null})", R"({"content":[],"page":null})"},
  };
  auto session = FakeProductSession::signed_in();
  for (const auto& [reply, page] : cases) {
    fake_.server.on("GET", FakeSocialServices::servers("catalog")).reply(FakeResponse::json(reply));
    EXPECT_EQ(serde::to_json(test::run_async(servers_catalog(client(session), 3, 50))), page);
  }
  const auto request = fake_.server.requests().at(0);
  EXPECT_EQ(request.query, "page=3&size=50");
  EXPECT_EQ(request.header("Authorization"), "Bearer svc-token");

  fake_.server.on("GET", FakeSocialServices::servers("catalog"))
      .reply(FakeResponse::json(R"({"content":{}})"));
  // rfind with position 0 can match only at the start and otherwise gives npos, so this is a
  // prefix test. It leaves the parser's own wording after the prefix open.
  EXPECT_EQ(test::run_async_error(servers_catalog(client(session), 0, 20))
                .rfind("Failed to parse servers: catalogue response (HTTP 200 OK)", 0),
            0u);
}

TEST_F(ServerCatalogTest, RulesAreAnArrayFetchedWithoutTheToken) {
  auto session = FakeProductSession::signed_in();
  // The id a/../b must stay one path segment: its slashes become %2F and the dots stay as they
  // are, so it cannot lead to another route. The reference is kept so that the reply can be
  // changed below.
  auto& rules = fake_.server.on("GET", FakeSocialServices::servers("catalog/a%2F..%2Fb/rules"));
  rules.reply(FakeResponse::json(R"(["no griefing",{"n":2}])"));
  EXPECT_EQ(serde::to_json(test::run_async(server_rules(client(session), "a/../b"))),
            R"(["no griefing",{"n":2}])");
  EXPECT_EQ(fake_.server.requests().at(0).header("Authorization"), std::nullopt);
  // The session is signed in, so a missing header alone would not tell whether a token was fetched
  // and then left out; zero asks shows it was not requested at all.
  EXPECT_EQ(session.asks.load(), 0);

  rules.reply(FakeResponse::json(R"({"rules":[]})"));
  EXPECT_EQ(test::run_async_error(server_rules(client(session), "a/../b")),
            "Failed to parse servers: rules response (HTTP 200 OK): invalid type: map, expected a "
            "sequence at line 1 column 0 | body: {\"rules\":[]}");
}

TEST_F(ServerCatalogTest, DetailsAreAnyJsonValue) {
  auto session = FakeProductSession::signed_out();
  // A bare number is enough to show that no object is required, and the signed-out session that no
  // sign-in is needed.
  fake_.server.on("GET", FakeSocialServices::servers("catalog/s%201"))
      .reply(FakeResponse::json("42"));
  EXPECT_EQ(serde::to_json(test::run_async(server_details(client(session), "s 1"))), "42");
  EXPECT_EQ(fake_.server.requests().at(0).header("Authorization"), std::nullopt);
}

}  // namespace
}  // namespace fernwick::social::catalog
