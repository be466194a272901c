#pragma once

// A home for the tests of the skin features: the settings point at a fake skin service, and the
// product account's session is a fixed token unless a test takes it away. Header only: the
// tests that use it link the skin libraries.

#include <optional>
#include <string>

#include "settings/common_config.h"
#include "skins/client/skins_session.h"
#include "support/fakes/fake_skin_services.h"
#include "support/temp_home.h"

namespace fernwick::test {

inline constexpr std::string_view kSkinsToken = "svc-access-token";

class SkinsHomeTest : public SettingsHomeTest {
 protected:
  void SetUp() override {
    SettingsHomeTest::SetUp();
    if (IsSkipped()) return;
    set_base(skins_.base());
    signed_in(true);
  }

  static void set_base(std::optional<std::string> base) {
    settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
      c.network_settings.skins_api_base_url = std::move(base);
    });
  }

  static void signed_in(bool yes) {
    if (!yes) {
      skins::client::set_session_source({});
      return;
    }
    skins::client::set_session_source([]() -> boost::asio::awaitable<std::optional<std::string>> {
      co_return std::string(kSkinsToken);
    });
  }

  FakeSkinService skins_;
};

}  // namespace fernwick::test
