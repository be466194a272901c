/*
 * Drives the typed request calls against a local fake server and checks both what they return and
 * how they fail. Each test registers canned answers, builds options for one path, then runs the
 * call to its end, either directly for a value or through a helper that catches the error for
 * inspection. The cases separate a body that cannot be decoded, a failed status, an absent record
 * and a body that cannot be read. Error texts are compared word for word, so rewording a message
 * breaks these tests.
 */
#include "net/http/request.h"

#include <gtest/gtest.h>

#include "serde/record.h"
#include "support/fake_http_server.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

struct Project {
  std::string slug;
  // The default does not make the field optional when reading: JSON without "downloads" is still a
  // decode failure.
  std::uint32_t downloads = 0;
};

}  // namespace
}  // namespace fernwick::net::http

// The specialization has to stand at global scope, outside the anonymous namespace, and before the
// first request_json<Project>. The names given here are the JSON keys, and their order is the
// order in which a written body lists them.
template <>
struct fernwick::serde::Record<fernwick::net::http::Project> {
  static constexpr std::string_view name = "Project";
  static constexpr auto fields =
      std::tuple{field("slug", &fernwick::net::http::Project::slug),
                 field("downloads", &fernwick::net::http::Project::downloads)};
};

namespace fernwick::net::http {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;
using test::run_async;
using Kind = HttpRequestError::Kind;

// The context set here is the text that opens the expected messages, as in "Modrinth search
// failed: ...".
RequestOptions options(const FakeHttpServer& server, std::string path) {
  auto made = new_request_options("GET", server.url(path));
  made.context = "Modrinth search";
  return made;
}

// Drops any value the call yields and hands back the caught error by copy. A call that succeeds
// ends in a logic_error, which fails the test; exceptions of other types pass through untouched.
template <class T>
HttpRequestError failure_of(boost::asio::awaitable<T> call) {
  try {
    run_async(std::move(call));
  } catch (const HttpRequestError& error) {
    return error;
  }
  throw std::logic_error("the request did not fail");
}

TEST(RequestJson, ReadsTheRecordOrNamesWhatWentWrong) {
  FakeHttpServer server;
  server.on("GET", "/ok").reply(FakeResponse::json(R"({"slug":"jei","downloads":5})"));
  server.on("GET", "/bad").reply(FakeResponse::json(R"({"slug":"jei"})"));
  server.on("GET", "/empty").reply(FakeResponse::json(""));
  server.on("GET", "/204").reply(FakeResponse::status_only(204));
  server.on("GET", "/404").reply(FakeResponse::text(404, "  not found\n"));

  auto project = run_async(request_json<Project>(options(server, "/ok")));
  EXPECT_EQ(project.slug, "jei");
  EXPECT_EQ(project.downloads, 5u);

  auto missing_field = failure_of(request_json<Project>(options(server, "/bad")));
  EXPECT_EQ(missing_field.kind(), Kind::Decode);
  // The error keeps the raw body, so a caller can still see what was answered.
  EXPECT_EQ(missing_field.body(), R"({"slug":"jei"})");
  // Compares just the beginning, which leaves the decoder free to add detail after the field name.
  EXPECT_TRUE(
      std::string(missing_field.what())
          .starts_with(
              "Failed to parse Modrinth search response (HTTP 200 OK): missing field `downloads`"));
  // An empty body and a 204 are successful statuses without a record, which this call treats as
  // decode failures. The or-not-found variant turns the empty body into NotFound instead.
  EXPECT_EQ(failure_of(request_json<Project>(options(server, "/empty"))).kind(), Kind::Decode);
  EXPECT_EQ(failure_of(request_json<Project>(options(server, "/204"))).kind(), Kind::Decode);
  // The body "  not found\n" is trimmed before it joins the message.
  EXPECT_STREQ(failure_of(request_json<Project>(options(server, "/404"))).what(),
               "Modrinth search failed: HTTP 404 Not Found — not found");
}

TEST(RequestJson, HintsExplainFailedAnswers) {
  FakeHttpServer server;
  server.on("GET", "/down").reply(FakeResponse::text(404, "  not found\n"));
  server.on("GET", "/teapot").reply(FakeResponse::text(418, "tea"));
  auto hinted = [&](std::string path) {
    auto made = options(server, std::move(path));
    // The hint sees status and body. A text replaces the plain wording, with the status moved into
    // brackets and the trimmed body kept at the end; nullopt, as for the 418, leaves an ordinary
    // Status failure.
    made.hint = [](std::uint16_t status, std::string_view body) -> std::optional<std::string> {
      if (status == 404 && body.find("not found") != std::string_view::npos)
        return "the service is down";
      return std::nullopt;
    };
    return made;
  };
  EXPECT_STREQ(failure_of(request_json<Project>(hinted("/down"))).what(),
               "Modrinth search failed (HTTP 404 Not Found): the service is down — not found");
  EXPECT_EQ(failure_of(request_json<Project>(hinted("/teapot"))).kind(), Kind::Status);
}

TEST(RequestJsonOrNotFound, TreatsAbsenceAsItsOwnOutcome) {
  FakeHttpServer server;
  server.on("GET", "/blank").reply(FakeResponse::json("  \n"));
  server.on("GET", "/empty").reply(FakeResponse::json(""));
  server.on("GET", "/404").reply(FakeResponse::text(404, "nope"));
  server.on("GET", "/500").reply(FakeResponse::text(500, "err"));
  server.on("GET", "/ok").reply(FakeResponse::json(R"({"slug":"a","downloads":1})"));
  const std::string message = "Скин не найден";

  // Whitespace only, no bytes and a 404 all lead to the same outcome, and the caller's message is
  // used unchanged, without context or status.
  for (const char* path : {"/blank", "/empty", "/404"}) {
    auto error = failure_of(request_json_or_not_found<Project>(options(server, path), message));
    EXPECT_EQ(error.kind(), Kind::NotFound) << path;
    EXPECT_EQ(error.what(), message) << path;
  }
  EXPECT_EQ(failure_of(request_json_or_not_found<Project>(options(server, "/500"), message)).kind(),
            Kind::Status);
  EXPECT_EQ(run_async(request_json_or_not_found<Project>(options(server, "/ok"), message)).slug,
            "a");
}

TEST(RequestFrontEnds, TextBytesAndNoContent) {
  FakeHttpServer server;
  // The byte ff cannot occur in UTF-8. The text call replaces it with U+FFFD, the bytes ef bf bd,
  // while the bytes call returns the body as it came.
  server.on("GET", "/text").reply(FakeResponse::text(200, "caf\xc3\xa9 \xff!"));
  server.on("GET", "/204").reply(FakeResponse::status_only(204));
  server.on("GET", "/400").reply(FakeResponse::text(400, "bad"));

  EXPECT_EQ(run_async(request_text(options(server, "/text"))), "café \xef\xbf\xbd!");
  EXPECT_EQ(run_async(request_bytes(options(server, "/text"))), "caf\xc3\xa9 \xff!");
  EXPECT_NO_THROW(run_async(request_no_content(options(server, "/204"))));
  EXPECT_EQ(failure_of(request_no_content(options(server, "/400"))).status(), 400);
  EXPECT_EQ(failure_of(request_bytes(options(server, "/400"))).kind(), Kind::Status);
}

TEST(RequestFrontEnds, ABodyLongerThanTheRequestsLimitFailsToRead) {
  FakeHttpServer server;
  // Eleven bytes against a limit of ten is the smallest body that exceeds it.
  server.on("GET", "/long").reply(FakeResponse::text(200, std::string(11, 'x')));
  auto request = options(server, "/long");
  request.body_limit = 10;
  const auto failure = failure_of(request_bytes(std::move(request)));
  EXPECT_EQ(failure.kind(), Kind::Read);
  EXPECT_STREQ(failure.what(),
               "Modrinth search: failed to read response (HTTP 200 OK): response body exceeds the "
               "10 bytes limit");
}

TEST(RequestOptions, WritesRecordsAsJsonBodies) {
  FakeHttpServer server;
  server.on("POST", "/p").reply(FakeResponse::json(R"({"slug":"b","downloads":2})"));
  auto request = new_request_options("POST", server.url("/p")).with_json_body(Project{"x", 9});
  EXPECT_EQ(run_async(request_json<Project>(std::move(request))).slug, "b");
  EXPECT_EQ(server.requests("/p").at(0).body, R"({"slug":"x","downloads":9})");
}

}  // namespace
}  // namespace fernwick::net::http
