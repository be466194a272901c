/*
 * Answers the OAuth calls of a sign-in from routes that the constructor registers, so the object
 * is ready once it is built. The authorize route redirects back at once with the caller's state,
 * the token route gives each POST a newly numbered token pair without reading the request, and the
 * other two routes give fixed answers. The token handler captures this, so the object must stay at
 * its address while the server runs.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "accounts/records/base64url.h"
#include "support/fake_http_server.h"
#include "support/fakes/fake_microsoft_services.h"

namespace fernwick::test {

/// The product's own account service on loopback: authorize page (redirects back with a code),
/// token endpoint for the code and refresh grants, "/me" and the revoke endpoint. Access tokens
/// are unsigned JWTs whose "sub" is kAccountId.
class FakeAccountService {
 public:
  static constexpr std::string_view kAccountId = "11111111-2222-4333-8444-555555555555";

  static std::string access_token(int n) {
    // The number makes each grant's token differ: n = 2 puts "n":2 after the subject. The doubled
    // braces come out of fmt as single ones.
    const std::string payload = fmt::format(R"({{"sub":"{}","n":{}}})", kAccountId, n);
    return "eyJhbGciOiJub25lIn0." + accounts::records::base64url(payload) + ".fake-svc-signature";
  }

  explicit FakeAccountService(
      std::chrono::milliseconds token_delay = std::chrono::milliseconds(0)) {
    server.on("POST", "/api/v1/auth/oauth/token")
        .reply_with([this, token_delay](const RecordedRequest&) {
          // One increment numbers both tokens of an answer, so access token 3 comes with refresh
          // token 3.
          const int n = ++grants;
          return FakeResponse::
              json(fmt::format(
                       R"({{"accessToken":"{}","expiresAt":"2099-01-01T00:00:00Z",)"
                       R"("refreshToken":"fake-svc-refresh-{}","refreshTokenExpiresAt":"2099-06-01T00:00:00Z"}})",
                       access_token(n), n))
                  .after(token_delay);
        });
    // The query is appended with its own "?", so redirect_uri must not carry one already. The code
    // arrives percent-encoded, and a client has to decode svc%2Bcode to svc+code.
    server.on("GET", "/api/v1/auth/oauth/authorize").reply_with([](const RecordedRequest& r) {
      return FakeResponse::status_only(302).with_header(
          "Location", FakeMicrosoftServices::query_value(r.query, "redirect_uri") +
                          "?state=" + FakeMicrosoftServices::query_value(r.query, "state") +
                          "&code=svc%2Bcode");
    });
    server.on("GET", "/api/v1/auth/me")
        .reply(FakeResponse::json(R"({"nickname":"nick","email":null})"));
    server.on("POST", "/api/v1/auth/oauth/revoke").reply(FakeResponse::status_only(204));
  }

  [[nodiscard]] std::string base() const { return server.url("/api/v1/auth"); }

  FakeHttpServer server;
  std::atomic<int> grants{0};
};

}  // namespace fernwick::test
