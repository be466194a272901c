/*
 * Checks the records behind the product account: the id read from an access token, the parsed
 * token answer, and the view given to callers. It also covers the one-time move of an older
 * identity file into the accounts list, which relies on that same id.
 */
#include "accounts/service/service_records.h"

#include <fstream>

#include <gtest/gtest.h>

#include "accounts/records/base64url.h"
#include "accounts/service/identity_file.h"
#include "serde/json.h"
#include "support/fakes/fake_account_service.h"
#include "support/files.h"

namespace fernwick::accounts::service {
namespace {

TEST(ServiceRecordsTest, AccountIdComesFromTheTokensSubClaim) {
  // Builds a token of three parts joined by dots, with only the middle one holding real content.
  const auto token = [](std::string_view payload) {
    return "h." + records::base64url(payload) + ".s";
  };
  EXPECT_EQ(access_token_subject(test::FakeAccountService::access_token(1))->to_string(),
            test::FakeAccountService::kAccountId);
  // A sub that is no UUID, a missing sub, a payload that is not JSON and a text without dots all
  // give an empty result rather than an exception.
  for (const std::string& bad :
       {token(R"({"sub":"nope"})"), token(R"({"other":1})"), token("not json"),
        std::string("nodots"), "h." + records::base64url(R"({"sub":"x"})") + "==.s"}) {
    EXPECT_FALSE(access_token_subject(bad).has_value()) << bad;
  }
}

TEST(ServiceRecordsTest, TokenAnswerNeedsAllFourKeys) {
  // The offset time comes out in UTC (12:15:30+02:00 as 10:15:30Z), and the unknown key x is
  // ignored.
  const auto answer = serde::from_json<TokenResponse>(
      R"({"accessToken":"a","expiresAt":"2025-03-01T12:15:30+02:00","refreshToken":"r","refreshTokenExpiresAt":"2025-04-01T00:00:00Z","x":1})");
  EXPECT_EQ(serde::to_json(session_from_token_response(answer).access_token_expires_at),
            R"("2025-03-01T10:15:30Z")");
  // This answer lacks only refreshTokenExpiresAt, and parsing fails instead of leaving the time
  // empty.
  EXPECT_THROW((void)serde::from_json<TokenResponse>(
                   R"({"accessToken":"a","expiresAt":"2025-03-01T10:15:30Z","refreshToken":"r"})"),
               serde::Error);
  records::FernwickProfile profile = new_fernwick_profile(
      *access_token_subject(test::FakeAccountService::access_token(1)), "nick");
  // The view holds the id, nickname and email, and nothing from the session.
  EXPECT_EQ(serde::to_json(fernwick_account_view(profile)),
            R"({"id":"11111111-2222-4333-8444-555555555555","nickname":"nick","email":null})");
}

TEST(ServiceRecordsTest, IdentityFileIsAdoptedOnceAndDeleted) {
  test::TempFolder folder;
  const auto file = folder / "identity.json";
  {
    std::ofstream(file) << R"({"access_token":")" << test::FakeAccountService::access_token(1)
                        << R"(","refresh_token":"r","nickname":"nick","email":"n@x"})";
  }
  records::ProfilesConfiguration configuration;
  EXPECT_TRUE(adopt_identity_file(file, configuration));
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(configuration.accounts.size(), 1u);
  EXPECT_EQ(std::get<records::FernwickProfile>(configuration.accounts[0]).email, "n@x");
  // The first call deleted the file, so a second one finds nothing to adopt and reports false.
  EXPECT_FALSE(adopt_identity_file(file, configuration));

  { std::ofstream(file) << R"({"access_token":"h.e30.s","nickname":"nick"})"; }
  // The payload e30 decodes to an empty object, so there is no sub and no account id. Nothing is
  // adopted, yet the file is deleted all the same.
  records::ProfilesConfiguration untouched;
  EXPECT_FALSE(adopt_identity_file(file, untouched));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace fernwick::accounts::service
