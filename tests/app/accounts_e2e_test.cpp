// The sign-in to the product's account service through the bridge of the built launcher, with
// the fake account service behind the network settings and a hostile local user at its port.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "accounts/callback/result_page.h"
#include "support/fakes/fake_account_service.h"
#include "support/files.h"
#include "support/http_fetch.h"
#include "support/launcher_process.h"
#include "support/listener_flood.h"

namespace fernwick::test {
namespace {

using namespace std::chrono_literals;

class ProductSignInTest : public ::testing::Test {
 protected:
  ProductSignInTest() {
    write_file(
        home_.path() / ".fernwick" / "common.json",
        nlohmann::json{{"network_settings", {{"fernwick_base_url", service_.base()}}}}.dump());
  }

  /// The address the sign-in sends the browser back to, read from the address it shows the
  /// page (the launcher runs headless, so it opens no browser itself).
  std::string redirect_of_shown_address(const LauncherProcess& launcher) {
    const std::string url = launcher.runtime_file().at("url");
    EventSocket events(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))),
                       launcher.runtime_file().at("secret"));
    login_ = std::async(std::launch::async,
                        [client = launcher.client()] { return client.call("fernwick_login"); });
    for (;;) {
      const auto message = nlohmann::json::parse(events.read());
      if (message.at("event") != "fernwick:sign_in_address") continue;
      return http_fetch(message.at("payload").at("url")).header("Location").value_or("");
    }
  }

  TempHome home_;
  FakeAccountService service_;
  std::future<BridgeReply> login_;
};

std::uint16_t port_of(const std::string& url) {
  const auto colon = url.find(':', url.find("//"));
  return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

bool holds(const std::optional<std::string>& answer, std::string_view text) {
  return answer && answer->find(text) != std::string::npos;
}

// Another local user finds the listener's port and is there first: with a connection that says
// nothing, one whose head never ends, a guessed state with a code of its own and no state at
// all. Each stranger is refused and the sign-in goes on; the browser's real redirect completes
// it, and only the browser is told it is signed in.
TEST_F(ProductSignInTest, StrangersAtThePortFirstLeaveTheSignInToTheBrowser) {
  LauncherProcess launcher;
  const std::string redirect = redirect_of_shown_address(launcher);
  ASSERT_TRUE(redirect.starts_with("http://127.0.0.1:")) << redirect;
  const std::uint16_t port = port_of(redirect);

  const IdleFlood silent(port, 1, "");
  const IdleFlood endless(port, 1, "GET /callback?state=" + std::string(1 << 20, 'a'));
  const auto guessed =
      exchange_within(port, "GET /callback?state=guess&code=stolen HTTP/1.1\r\n\r\n", 20s);
  const auto stateless = exchange_within(port, "GET /callback?code=stolen HTTP/1.1\r\n\r\n", 20s);
  for (const auto& answer : {guessed, stateless}) {
    EXPECT_TRUE(holds(answer, "HTTP/1.1 400 Bad Request\r\n")) << answer.value_or("no answer");
    EXPECT_TRUE(holds(answer, accounts::callback::kMismatchMessage));
    EXPECT_FALSE(holds(answer, accounts::callback::kSignedInMessage));
  }

  const auto browser = http_fetch(redirect);
  EXPECT_EQ(browser.status, 200u);
  EXPECT_NE(browser.body.find(accounts::callback::kSignedInMessage), std::string::npos);
  ASSERT_EQ(login_.wait_for(60s), std::future_status::ready);
  const BridgeReply login = login_.get();
  ASSERT_EQ(login.status, 200u) << login.body;
  EXPECT_EQ(nlohmann::json::parse(login.body).at("nickname"), "nick");
  const auto exchanges = service_.server.requests("/api/v1/auth/oauth/token");
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].body.find("stolen"), std::string::npos) << exchanges[0].body;
  EXPECT_EQ(nlohmann::json::parse(launcher.client().call("fernwick_account").body).at("nickname"),
            "nick");
}

}  // namespace
}  // namespace fernwick::test
