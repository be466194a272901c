/*
 * Pins the exact texts of HttpRequestError and of the helpers status_error, format_duration and
 * status_text. Tables build an error through its factory and compare what() with the full expected
 * message. Further tests check that the whole body is kept even when the message shows a cut one,
 * and that an error for exhausted retries leads back to the failure it wraps.
 */
#include "net/http/http_error.h"

#include <gtest/gtest.h>

#include "net/http/send_with_retry.h"
#include "net/http/status_text.h"

namespace fernwick::net::http {
namespace {

using namespace std::chrono_literals;

TEST(HttpRequestError, DisplaysEachKindWithItsTemplate) {
  const std::string invalid_utf8 = "bad \xff\xfe byte";
  struct Case {
    HttpRequestError error;
    std::string text;
  };
  // Bodies are trimmed for display, including the no-break space and the ideographic space around
  // `busy`. An empty body leaves the dash with nothing after it, a hint moves the status into
  // brackets, and not_found shows its context alone.
  const Case cases[] = {
      {HttpRequestError::status("Modrinth search", 404, "  not found\n"),
       "Modrinth search failed: HTTP 404 Not Found — not found"},
      {HttpRequestError::status_hinted("Modrinth search", 404, "  not found\n",
                                       "the service is down"),
       "Modrinth search failed (HTTP 404 Not Found): the service is down — not found"},
      {HttpRequestError::status("X", 599, ""), "X failed: HTTP 599 <unknown status code> — "},
      {HttpRequestError::status("X", 503, "\u00a0busy\u3000"),
       "X failed: HTTP 503 Service Unavailable — busy"},
      {HttpRequestError::transport("Player lookup", "Couldn't connect to server"),
       "Player lookup: request failed: Couldn't connect to server"},
      {HttpRequestError::read("News", 200, "Transferred a partial file"),
       "News: failed to read response (HTTP 200 OK): Transferred a partial file"},
      {HttpRequestError::decode("Version manifest", 200, " [1,",
                                "EOF while parsing a list at line 1 column 4"),
       "Failed to parse Version manifest response (HTTP 200 OK): EOF while parsing a list at line "
       "1 column 4 | body: [1,"},
      {HttpRequestError::not_found("lobby"), "lobby"},
      {HttpRequestError::serialize("coop: create lobby", "key must be a string"),
       "coop: create lobby: failed to serialize request body: key must be a string"},
      {HttpRequestError::timeout("IP info", "http://h/json", 10s),
       "IP info: request to http://h/json timed out after 10s"},
      {HttpRequestError::retries_exhausted("Modrinth API", "http://m/v2", 2,
                                           HttpRequestError::transport("Modrinth API", "refused")),
       "Modrinth API: request to http://m/v2 failed after 2 attempts: Modrinth API: request "
       "failed: refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.what(), c.text);

  // Invalid bytes of an answer are shown replaced; the hint sees the same text.
  std::string hint_saw;
  // Records what it is given and offers no hint, so the message keeps the template without one.
  const HintFunction hint = [&](std::uint16_t,
                                std::string_view body) -> std::optional<std::string> {
    hint_saw = body;
    return std::nullopt;
  };
  // Neither 0xFF nor 0xFE can occur in UTF-8, so each is replaced by a U+FFFD of its own.
  EXPECT_STREQ(status_error("X", 502, invalid_utf8, hint).what(),
               "X failed: HTTP 502 Bad Gateway — bad \uFFFD\uFFFD byte");
  EXPECT_EQ(hint_saw, "bad \uFFFD\uFFFD byte");
}

TEST(HttpRequestError, KeepsTheWholeBodyButShowsACutOne) {
  // Once the two leading spaces are trimmed, the `a` run ends one byte short of the limit, so the
  // limit falls between the two bytes of the `é`.
  std::string body =
      "  " + std::string(kShownBodyLimit - 1, 'a') + "\u00e9" + std::string(5000, 'b') + "\n";
  auto error = HttpRequestError::status("Big", 500, body);

  EXPECT_EQ(error.body(), body);  // stored untrimmed and whole
  std::string text = error.what();
  // The cut never splits the two-byte character: it stops before it.
  std::string expected = "Big failed: HTTP 500 Internal Server Error — " +
                         std::string(kShownBodyLimit - 1, 'a') + "… (" +
                         std::to_string(body.size() - 3) + " bytes in all)";
  // The size in the message is that of the trimmed body: three bytes less than the stored one, for
  // two spaces and a newline.
  EXPECT_EQ(text, expected);
}

TEST(HttpRequestError, ExposesFieldsAndFollowsRetriesToTheLastError) {
  auto inner = HttpRequestError::status("Login", 503, "down");
  auto outer = HttpRequestError::retries_exhausted("Login", "http://x", 3, inner);

  EXPECT_EQ(outer.kind(), HttpRequestError::Kind::RetriesExhausted);
  EXPECT_EQ(outer.attempts(), 3u);
  // Checked first because last() returns a pointer, which may be null.
  ASSERT_NE(outer.last(), nullptr);
  EXPECT_EQ(outer.innermost().kind(), HttpRequestError::Kind::Status);
  EXPECT_EQ(outer.innermost().status(), 503);
  // An error that wraps nothing is its own innermost error, so callers need not check the kind
  // first.
  EXPECT_EQ(inner.innermost().status(), 503);
  HttpRequestError copy = outer;  // copies share the fields
  EXPECT_STREQ(copy.what(), outer.what());
  // The wrapped error is written out in full inside the outer one, body included.
  EXPECT_EQ(
      outer.diagnostic(),
      "RetriesExhausted { context: \"Login\", url: \"http://x\", attempts: 3, "
      "last: Status { context: \"Login\", status: 503 Service Unavailable, body: \"down\" } }");
}

TEST(HttpRequestError, FormatsDurationsInTheirLargestUnit) {
  struct Case {
    std::chrono::nanoseconds duration;
    std::string text;
  };
  // The unit is the largest in which the value is at least one: 1500ms becomes 1.5s, while 250ms
  // stays in milliseconds. 1ms + 500us is 1500µs and prints as 1.5ms; zero falls through to ns.
  const Case cases[] = {
      {10s, "10s"}, {1500ms, "1.5s"}, {250ms, "250ms"}, {1ms + 500us, "1.5ms"},
      {3us, "3µs"}, {7ns, "7ns"},     {0ns, "0ns"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_duration(c.duration), c.text);
}

TEST(StatusText, NamesStandardCodesAndMarksOthers) {
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(429), "429 Too Many Requests");
  EXPECT_EQ(status_text(511), "511 Network Authentication Required");
  // 299 lies in the success range but has no standard name. It is marked just like 0, which is no
  // HTTP status at all.
  EXPECT_EQ(status_text(299), "299 <unknown status code>");
  EXPECT_EQ(status_text(0), "0 <unknown status code>");
}

}  // namespace
}  // namespace fernwick::net::http
