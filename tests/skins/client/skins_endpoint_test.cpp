/*
 * Checks which base addresses may receive the account token and how the configured base is
 * normalised. The last part feeds a plain http base through the shared settings into
 * account_request() and expects a refusal.
 */
#include "skins/client/skins_endpoint.h"

#include <gtest/gtest.h>

#include "settings/common_config.h"
#include "skins/client/skins_error.h"
#include "support/temp_home.h"

namespace fernwick::skins::client {
namespace {

TEST(MayCarryToken, OnlyHttpsOrPlainHttpToThisMachine) {
  for (const char* base : {"https://api.fernwick.app/api/v1/skins", "HTTPS://skins.example",
                           "http://127.0.0.1:8080/skins", "http://127.9.9.9", "http://[::1]:5/x",
                           "http://localhost/skins", "http://LocalHost:1"}) {
    EXPECT_TRUE(may_carry_token(base)) << base;
  }
  // "localhost.example.com" starts like a local name, so the host has to be matched as a whole.
  for (const char* base :
       {"http://api.fernwick.app/api/v1/skins", "http://10.0.0.1", "http://localhost.example.com",
        "http://[::2]", "ftp://127.0.0.1/x", "/public", "", "skins.example/api"}) {
    EXPECT_FALSE(may_carry_token(base)) << base;
  }
}

class SkinsBaseTest : public test::SettingsHomeTest {};

TEST_F(SkinsBaseTest, TrailingSlashesGoAndNothingLeftMeansTheBuiltInService) {
  const struct {
    std::optional<std::string> setting;
    std::string base;
  } cases[] = {
      {std::nullopt, "https://api.fernwick.app/api/v1/skins"},
      {"", "https://api.fernwick.app/api/v1/skins"},
      {"/", "https://api.fernwick.app/api/v1/skins"},
      {"///", "https://api.fernwick.app/api/v1/skins"},
      {"https://skins.example/v2///", "https://skins.example/v2"},
      {"http://127.0.0.1:9/api", "http://127.0.0.1:9/api"},
  };
  for (const auto& c : cases) {
    // The settings are shared, so each case overwrites the value of the one before.
    settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& config) {
      config.network_settings.skins_api_base_url = c.setting;
    });
    EXPECT_EQ(skins_api_base(), c.base) << c.setting.value_or("(unset)");
  }
  // A base that may not carry the account's token is refused before anything is sent.
  settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& config) {
    config.network_settings.skins_api_base_url = "http://skins.example/api";
  });
  try {
    // Nothing runs the returned call, so the refusal has to be thrown by account_request() itself
    // and not from a coroutine body that would start later.
    account_request("GET", "me", "skins: profile", "token");
    ADD_FAILURE() << "the token went to a plain http address";
  } catch (const SkinsError& error) {
    EXPECT_STREQ(error.what(),
                 "skins: profile: the account token is sent only to an https address, not to "
                 "http://skins.example/api");
  }
}

}  // namespace
}  // namespace fernwick::skins::client
