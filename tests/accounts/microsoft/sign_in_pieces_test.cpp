/*
 * Checks the pieces of the Microsoft sign-in that work without a network: the PKCE values, the
 * authorization address, the hints for failed answers and the parsing of the services' JSON. In a
 * sign-in, the challenge and state go into the address, while the parsed records and hints deal
 * with what comes back. The tests share no state, and most compare against complete expected
 * texts.
 */
#include <gtest/gtest.h>

#include "accounts/microsoft/authorization_url.h"
#include "accounts/microsoft/error_hints.h"
#include "accounts/microsoft/pkce.h"
#include "accounts/microsoft/wire_records.h"
#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::accounts::microsoft {
namespace {

// A fixed pair pins the transform itself; the generated pair is then checked against that same
// function, so verifier and challenge are known to belong together.
TEST(PkceTest, ChallengeIsTheS256OfTheVerifier) {
  // RFC 7636 appendix B.
  EXPECT_EQ(s256_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const Pkce pkce = new_pkce();
  // 43 characters is the length of 32 bytes in base64url without padding (256 bits / 6, rounded
  // up), and also the shortest verifier the RFC allows. The 22 characters of a state match 16
  // bytes in the same way (128 / 6, rounded up).
  EXPECT_EQ(pkce.verifier.size(), 43u);
  EXPECT_EQ(pkce.challenge, s256_challenge(pkce.verifier));
  EXPECT_EQ(new_state().size(), 22u);
  EXPECT_NE(new_state(), new_state());
}

TEST(AuthorizationUrlTest, CarriesTheParametersInOrderFormEncoded) {
  // The whole address is compared, so parameter order counts. The redirect's colons and slashes
  // become %3A and %2F, the space in the scope becomes a plus, and the "-_" of the state stays as
  // it is.
  const std::string url =
      authorization_url({.authorize_endpoint = "https://login.live.com/oauth20_authorize.srf",
                         .client_id = "client",
                         .state = "st-_",
                         .code_challenge = "ch",
                         .redirect_uri = callback_redirect_uri(25001)});
  EXPECT_EQ(
      url,
      "https://login.live.com/oauth20_authorize.srf?response_type=code&client_id=client&state=st-_"
      "&code_challenge=ch&code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%3A25001%"
      "2Fcallback"
      "&scope=XboxLive.signin+offline_access");
}

TEST(ErrorHintsTest, XboxHintsFollowTheCodeThenTheStatus) {
  // An absent hint means the function has nothing to add for that answer.
  struct Case {
    std::uint16_t status;
    std::string_view body;
    std::optional<std::string> hint;
  };
  // A recognized code wins over the status: 2148916238 gives the child account text under 401 and
  // 503 alike. An unknown code is quoted by number. With a null code or a body that is not JSON,
  // the status decides: 503 gives the outage text and 400 gives no hint. These codes lie above
  // 2147483647, so a signed 32-bit integer cannot hold them.
  const Case cases[] = {
      {401, R"({"XErr":2148916233})",
       "this Microsoft account has no Xbox profile — sign in at xbox.com once to create one"},
      {401, R"({"XErr":2148916235})",
       "Xbox Live is not available in this account's country/region"},
      {401, R"({"XErr":2148916236})", "this account requires adult verification (Xbox Korea)"},
      {401, R"({"XErr":2148916237})", "this account requires adult verification (Xbox Korea)"},
      {401, R"({"XErr":2148916238})",
       "this is a child account; an adult must add it to a Microsoft Family first"},
      {401, R"({"XErr":2148916234})", "Xbox sign-in error (XErr 2148916234)"},
      {503, R"({"XErr":2148916238})",
       "this is a child account; an adult must add it to a Microsoft Family first"},
      {503, "not json", "Xbox sign-in is temporarily unavailable; try again later"},
      {503, R"({"XErr":null})", "Xbox sign-in is temporarily unavailable; try again later"},
      {400, "not json", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xsts_error_message(c.status, c.body), c.hint) << c.body;
  // Here the status picks the hint, with no JSON body needed: 404 reads as an account without the
  // game, 502 as an outage, and 403 gets no hint.
  EXPECT_EQ(minecraft_login_error_message(404, "x"),
            "this Microsoft account does not own Minecraft: Java Edition");
  EXPECT_EQ(
      minecraft_login_error_message(502, ""),
      "Minecraft sign-in is temporarily unavailable (Mojang service outage); try again later");
  EXPECT_EQ(minecraft_login_error_message(403, ""), std::nullopt);
}

TEST(WireRecordsTest, AnswersReadByTheServicesRules) {
  // Only the access token is required when parsing; the caller has to deal with a missing refresh
  // token, lifetime or type.
  const auto refresh = serde::from_json<OAuthTokenAnswer>(R"({"access_token":"a"})");
  EXPECT_FALSE(refresh.refresh_token || refresh.expires_in || refresh.token_type);
  // Unknown keys are skipped even when nested, and an empty xui list parses, so a successful parse
  // does not promise that a claim is there.
  const auto xbox = serde::from_json<XboxTokenAnswer>(
      R"({"IssueInstant":"i","NotAfter":"n","Token":"t","DisplayClaims":{"xui":[]},"other":{"x":[1]}})");
  EXPECT_TRUE(xbox.display_claims.xui.empty());
  EXPECT_EQ(serde::from_json<MinecraftLoginAnswer>(
                R"({"access_token":"a","username":"u","expires_in":86400})")
                .expires_in,
            86400);
  // An empty expected text is found in every message, so those rows only require that parsing
  // fails. Keys are case-sensitive: "token" does not fill Token. A lifetime written as 86400.0 is
  // refused, and so is 3000000000, although it would fit an unsigned 32-bit integer.
  const std::pair<std::string_view, std::string_view> failing[] = {
      {R"({"IssueInstant":"i","Token":"t","DisplayClaims":{"xui":[]}})",
       "missing field `NotAfter`"},
      {R"({"IssueInstant":"i","NotAfter":"n","token":"t","DisplayClaims":{"xui":[]}})",
       "missing field `Token`"},
      {R"({"access_token":"a","username":"u","expires_in":86400.0})", ""},
      {R"({"access_token":"a","username":"u","expires_in":3000000000})", ""},
      {R"({"access_token":"a","access_token":"b","username":"u","expires_in":1})",
       "duplicate field `access_token`"},
  };
  for (const auto& [json, error] : failing) {
    try {
      // IssueInstant selects the record type for a row. A new Xbox row without that key would be
      // parsed as a Minecraft login answer instead.
      if (json.find("IssueInstant") != std::string_view::npos) {
        (void)serde::from_json<XboxTokenAnswer>(json);
      } else {
        (void)serde::from_json<MinecraftLoginAnswer>(json);
      }
      ADD_FAILURE() << json;
    } catch (const serde::Error& e) {
      EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace fernwick::accounts::microsoft
