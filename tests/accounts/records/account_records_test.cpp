/*
 * Checks how account records are read from and written to JSON, and what is left out when they are
 * shown. Reading accepts several forms of ids and times, writing produces a single one, and broken
 * records fail with an error. The page view and the diagnostic text are built from the same
 * records but must not contain tokens.
 */
#include "accounts/records/account_records.h"

#include <gtest/gtest.h>

#include "accounts/records/page_view.h"
#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::accounts::records {
namespace {

// Mixes the forms that reading accepts: an id without dashes, a time with an offset, a time with
// one fractional digit, an unknown key, and a skin that has only its url. The tests on page view
// and diagnostic text use it too, since its tokens are easy to search for.
constexpr std::string_view kMicrosoft =
    R"({"type":"Microsoft","username":"Steve","unique_id":"0123456789abcdef0123456789abcdef",)"
    R"("minecraft_token":{"access_token":"game-token","expires_at":"2025-03-01T12:15:30+02:00"},)"
    R"("microsoft_token":{"access_token":"ms-access","refresh_token":"ms-refresh","expires_at":"2025-03-01T10:15:30.1Z","extra":1},)"
    R"("skins":[{"url":"http://s/1"}],"invalid_token":false,"played_time":-5,"created_at":"2025-03-01T10:15:30Z","last_played":null})";

TEST(AccountRecordsTest, MicrosoftAccountReadsLenientFormsAndWritesCanonicalOnes) {
  const auto profile = serde::from_json<AnyProfile>(kMicrosoft);
  // The id gains its dashes, 12:15:30+02:00 becomes 10:15:30Z and .1 is written as .100. The
  // unknown key is gone, the missing skin fields appear as null, and the negative played time is
  // kept as it is.
  EXPECT_EQ(
      serde::to_json(profile),
      R"({"type":"Microsoft","username":"Steve","unique_id":"01234567-89ab-cdef-0123-456789abcdef",)"
      R"("minecraft_token":{"access_token":"game-token","expires_at":"2025-03-01T10:15:30Z"},)"
      R"("microsoft_token":{"access_token":"ms-access","refresh_token":"ms-refresh","expires_at":"2025-03-01T10:15:30.100Z"},)"
      R"("skins":[{"id":null,"state":null,"url":"http://s/1","variant":null}],"invalid_token":false,)"
      R"("played_time":-5,"created_at":"2025-03-01T10:15:30Z","last_played":null})");
}

TEST(AccountRecordsTest, BrokenAccountsFailWithTheirTexts) {
  struct Case {
    std::string_view json;
    std::string_view error;
  };
  // An empty expected text matches any message, so those rows only require a failure. A fractional
  // played time and an empty last_played string are both refused; an unset last_played is null,
  // not an empty string. A null session is refused as well, although the key may be left out, as
  // the next test shows.
  const Case cases[] = {
      {R"({"type":"Free","username":"a","unique_id":"0123456789abcdef0123456789abcdef","created_at":"2025-03-01T10:15:30Z"})",
       "missing field `played_time`"},
      {R"({"type":"Free","username":"a","username":"b","unique_id":"0123456789abcdef0123456789abcdef","played_time":0,"created_at":"2025-03-01T10:15:30Z"})",
       "duplicate field `username`"},
      {R"({"type":"Free","username":"a","unique_id":"0123456789abcdef0123456789abcdef","played_time":1.5,"created_at":"2025-03-01T10:15:30Z"})",
       ""},
      {R"({"type":"Fernwick","username":"a","unique_id":"0123456789abcdef0123456789abcdef","played_time":0,"created_at":"2025-03-01T10:15:30Z","session":null})",
       "invalid type: null"},
      {R"({"type":"Free","username":"a","unique_id":"0123456789abcdef0123456789abcdef","played_time":0,"created_at":"2025-03-01T10:15:30Z","last_played":""})",
       ""},
  };
  for (const Case& c : cases) {
    try {
      (void)serde::from_json<AnyProfile>(c.json);
      ADD_FAILURE() << c.json;
    } catch (const serde::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(AccountRecordsTest, ProductAccountWithoutTokensHasNoSessionKey) {
  FernwickProfile profile;
  profile.username = "nick";
  // Sets an expiry time without any token. The tokens decide whether a session is written, so this
  // time is dropped and does not come back when the text is read again.
  profile.session.access_token_expires_at = UtcNanos{};
  const std::string json = serde::to_json(AnyProfile(profile));
  EXPECT_EQ(json.find("session"), std::string::npos);
  // Unlike the session, a missing email is still written, as an explicit null.
  EXPECT_NE(json.find(R"("email":null)"), std::string::npos);
  const auto back = std::get<FernwickProfile>(serde::from_json<AnyProfile>(json));
  EXPECT_FALSE(back.session.access_token_expires_at.has_value());
}

TEST(AccountRecordsTest, PageViewCarriesNoToken) {
  auto microsoft = std::get<MicrosoftProfile>(serde::from_json<AnyProfile>(kMicrosoft));
  FernwickProfile product;
  // The order is access token, its expiry, refresh token, its expiry. All four are filled, so a
  // leak of any token would show.
  product.session = {"svc-access", UtcNanos{}, "svc-refresh", UtcNanos{}};
  const std::string page = serde::to_json(page_view(std::vector<AnyProfile>{microsoft, product}));
  // The word "session" is in the list so that the key itself must be absent, not just the values
  // in it.
  for (const char* secret :
       {"game-token", "ms-access", "ms-refresh", "svc-access", "svc-refresh", "session"}) {
    EXPECT_EQ(page.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(page.find(R"("type":"Microsoft","username":"Steve")"), std::string::npos);
  // The page still learns whether the Microsoft tokens were marked invalid. That key contains the
  // word "token", which is why the loop above looks for the secret values instead.
  EXPECT_NE(page.find(R"("invalid_token":false)"), std::string::npos);
}

TEST(AccountRecordsTest, DiagnosticTextWithholdsTokens) {
  const auto microsoft = std::get<MicrosoftProfile>(serde::from_json<AnyProfile>(kMicrosoft));
  const std::string text = diagnostic_text(microsoft);
  EXPECT_NE(text.find("Steve"), std::string::npos);
  // The diagnostic text still names the player and the id in its dashed form, so an account can be
  // recognized without its tokens.
  EXPECT_NE(text.find("01234567-89ab-cdef-0123-456789abcdef"), std::string::npos);
  for (const char* secret : {"game-token", "ms-access", "ms-refresh"})
    EXPECT_EQ(text.find(secret), std::string::npos);
}

}  // namespace
}  // namespace fernwick::accounts::records
