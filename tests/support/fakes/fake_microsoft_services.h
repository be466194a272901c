#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "accounts/microsoft/endpoints.h"
#include "support/fake_http_server.h"
#include "util/text/query.h"

namespace fernwick::test {

/// The four services of the Microsoft sign-in chain on one loopback server: the identity
/// service (authorize page redirecting back with a code, token endpoint), Xbox Live user
/// authentication, XSTS and the game services (login and profile). Tokens are numbered per
/// grant ("fake-ms-refresh-1", ...) so tests can tell which answer a stored account holds and
/// grep files for them.
class FakeMicrosoftServices {
 public:
  explicit FakeMicrosoftServices(
      std::chrono::milliseconds token_delay = std::chrono::milliseconds(0)) {
    server.on("POST", "/oauth20_token.srf").reply_with([this, token_delay](const RecordedRequest&) {
      const int n = ++grants;
      return FakeResponse::
          json(fmt::format(
                   R"({{"token_type":"bearer","expires_in":3600,"scope":"x",)"
                   R"("access_token":"fake-ms-access-{0}","refresh_token":"fake-ms-refresh-{0}"}})",
                   n))
              .after(token_delay);
    });
    // The identity service's sign-in page: the user "consents" at once and the browser is sent
    // back to the redirect address with a code and the state it came with.
    server.on("GET", "/oauth20_authorize.srf").reply_with([](const RecordedRequest& r) {
      const auto param = [&](std::string_view name) { return query_value(r.query, name); };
      return FakeResponse::status_only(302).with_header(
          "Location", param("redirect_uri") + "?code=fake-code&state=" + param("state"));
    });
    server.on("POST", "/user/authenticate")
        .reply(FakeResponse::json(R"({"IssueInstant":"i","NotAfter":"n","Token":"fake-xbl-token",)"
                                  R"("DisplayClaims":{"xui":[{"uhs":"hash-user"}]}})"));
    server.on("POST", "/xsts/authorize")
        .reply(FakeResponse::json(
            R"({"IssueInstant":"i","NotAfter":"n","Token":"fake-xsts-token",)"
            R"("DisplayClaims":{"xui":[{"uhs":"hash-xsts"},{"uhs":"other"}]}})"));
    server.on("POST", "/authentication/login_with_xbox").reply_with([this](const RecordedRequest&) {
      const int n = ++logins;
      return FakeResponse::json(fmt::format(
          R"({{"access_token":"fake-game-token-{}","username":"u","expires_in":86400}})", n));
    });
    server.on("GET", "/minecraft/profile")
        .reply(FakeResponse::json(
            R"({"id":"0123456789abcdef0123456789abcdef","name":"Steve",)"
            R"("skins":[{"id":"11111111-2222-3333-4444-555555555555","state":"ACTIVE",)"
            R"("url":"http://textures/skin","variant":"CLASSIC"}],"capes":[]})"));
  }

  /// A decoded value of a form-encoded query, or "".
  static std::string query_value(std::string_view query, std::string_view name) {
    return util::text::first_value(query, name, util::text::PlusSign::kSpace).value_or("");
  }

  [[nodiscard]] accounts::microsoft::MicrosoftEndpoints endpoints() const {
    const std::string base = server.url("");
    return {base, base, base, base};
  }

  FakeHttpServer server;
  std::atomic<int> grants{0};
  std::atomic<int> logins{0};
};

}  // namespace fernwick::test
