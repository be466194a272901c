/*
 * Checks how skin records are read from the skin service, for another player by uuid and for the
 * signed-in account. Without a session neither sends a request. They part ways on failure: a
 * player's failed read is logged and gives no record, whereas the account's read throws.
 */
#include "skins/client/player_skin.h"

#include <gtest/gtest.h>

#include "net/http/http_error.h"
#include "serde/json.h"
#include "support/log_capture.h"
#include "support/run_async.h"
#include "support/skins_home.h"

namespace fernwick::skins::client {
namespace {

using test::FakeResponse;

class PlayerSkinTest : public test::SkinsHomeTest {
 protected:
  // Writes the record back as JSON, so one string comparison covers its keys, their order and
  // their values; null stands for no record.
  std::string player(std::string uuid) {
    const auto record = test::run_async(fetch_player_skin(std::move(uuid)));
    return record ? serde::to_json(*record) : "null";
  }
};

TEST_F(PlayerSkinTest, AskedWithTheTokenAndWrittenWithAllFiveKeys) {
  // The reply has its keys in another order, an unknown key and no skin_url. The record drops the
  // unknown one and writes the absent one as null.
  skins_.player("0a-b").reply(FakeResponse::json(
      R"({"model":"slim","name":"Alex","id":"0a-b","extra":[1],"cape_url":null})"));
  EXPECT_EQ(player("0a-b"),
            R"({"id":"0a-b","name":"Alex","skin_url":null,"model":"slim","cape_url":null})");
  // Looked up by its path: the fake's port may be one that a launcher of another test still
  // tries to reach.
  const auto asked = skins_.server.requests("/api/v1/skins/public/skins/0a-b");
  ASSERT_EQ(asked.size(), 1u);
  const auto& request = asked.front();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.header("Authorization"), "Bearer svc-access-token");
}

TEST_F(PlayerSkinTest, BlankUuidsAndMissingSessionsAskNothing) {
  EXPECT_EQ(player(""), "null");
  // The last character is a no-break space, so blank means more than ASCII white space.
  EXPECT_EQ(player(" \t\u00a0"), "null");
  signed_in(false);
  EXPECT_EQ(player("0a"), "null");
  EXPECT_EQ(test::run_async(fetch_my_skin()), std::nullopt);
  // Counts over the whole test, so neither the blank uuids nor the signed-out reads sent anything.
  EXPECT_EQ(skins_.server.count(), 0u);
}

TEST_F(PlayerSkinTest, AnyUuidStaysOnePathSegment) {
  // The wildcard answers whatever path arrives; the results are ignored because only the request
  // targets matter here.
  skins_.server.on("GET", "/api/v1/skins/public/skins/*").reply(FakeResponse::text(404, ""));
  player(" a/b ");
  player("x?y#z");
  // Reserved characters are percent-encoded, so a slash cannot start another segment and a
  // question mark cannot start a query. The outer spaces are kept as %20, not trimmed.
  EXPECT_EQ(skins_.server.requests().at(0).target, "/api/v1/skins/public/skins/%20a%2Fb%20");
  EXPECT_EQ(skins_.server.requests().at(1).target, "/api/v1/skins/public/skins/x%3Fy%23z");
}

// A failed read gives no record and a warning; the account's own read fails with the text.
TEST_F(PlayerSkinTest, FailuresAreWarningsForPlayersAndErrorsForTheAccount) {
  test::LogCapture log;
  skins_.player("gone").reply(FakeResponse::text(404, "no such player"));
  // Valid JSON with a success status, but without the model, which a record requires.
  skins_.player("nomodel").reply(FakeResponse::json(R"({"id":"x","name":"n"})"));
  EXPECT_EQ(player("gone"), "null");
  EXPECT_EQ(player("nomodel"), "null");
  const auto records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "Fernwick::skins");
  EXPECT_EQ(records[0].text,
            "skins: could not read the skin of gone: skins: player skin failed: HTTP 404 Not Found — no "
            "such player");
  // The column is the end of the object: the body is 21 characters long and its closing brace is
  // the last.
  EXPECT_EQ(records[1].text,
            "skins: could not read the skin of nomodel: Failed to parse skins: player skin "
            "response (HTTP 200 OK): missing field `model` at line 1 column 21 | body: "
            "{\"id\":\"x\",\"name\":\"n\"}");

  skins_.player("me").reply(FakeResponse::text(404, "unknown account"));
  try {
    test::run_async(fetch_my_skin());
    // Reached only when the read did not throw, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "no failure";
  } catch (const net::http::HttpRequestError& error) {
    EXPECT_STREQ(error.what(), "skins: profile failed: HTTP 404 Not Found — unknown account");
  }
}

}  // namespace
}  // namespace fernwick::skins::client
