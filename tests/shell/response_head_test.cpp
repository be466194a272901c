/*
 * Holds the hand-written response head to the bytes that Beast's own serializer produces. Each
 * case builds a response, writes its head with append_response_head, runs the same response
 * through the serializer and compares the two texts, so header order, spacing and the final blank
 * line all count.
 */
#include "shell/response_head.h"

#include <gtest/gtest.h>

#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/serializer.hpp>

namespace fernwick::shell {
namespace {

namespace http = boost::beast::http;
using Response = http::response<http::string_body>;

// What beast's serializer puts before the body: the bytes the bridge answered with before it
// wrote its heads itself, and what every client of it has been reading.
std::string serialized_head(Response& response) {
  http::response_serializer<http::string_body> serializer(response);
  // Splitting makes the serializer hand out the header apart from the body; otherwise the first
  // buffers could carry body bytes too and the comparison would fail.
  serializer.split(true);
  std::string head;
  boost::system::error_code error;
  while (!serializer.is_header_done()) {
    serializer.next(error, [&](boost::system::error_code&, const auto& buffers) {
      head += boost::beast::buffers_to_string(buffers);
      // The serializer moves on only by what is consumed; without this the loop would be given the
      // same bytes again and never end.
      serializer.consume(boost::asio::buffer_size(buffers));
    });
  }
  return head;
}

TEST(ResponseHead, IsWhatTheSerializerSendsForEveryKindOfAnswer) {
  struct Case {
    const char* what;
    http::status status;
    unsigned version;
    bool keep_alive;
    const char* reason;
    std::string body;
  };
  // Version and keep-alive are crossed because the Connection field depends on both: HTTP/1.1
  // stays open by default and names only a close, while HTTP/1.0 has to name keep-alive.
  const Case cases[] = {
      {"a call's JSON answer", http::status::ok, 11, true, "", "\"2026-12-25\""},
      {"a refusal that closes", http::status::unauthorized, 11, false, "", "\"Unauthorized\""},
      {"an HTTP/1.0 caller kept alive", http::status::unprocessable_entity, 10, true, "", "{}"},
      {"an HTTP/1.0 caller let go", http::status::not_found, 10, false, "", ""},
      {"a reason of its own", http::status::service_unavailable, 11, true, "Going Away", "x"},
      {"a redirect without a body", http::status::see_other, 11, true, "", ""},
  };
  for (const Case& c : cases) {
    Response response{c.status, c.version};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.set("Content-Security-Policy", "default-src 'self'");
    response.set(http::field::location, "/console.html?x=1");
    // With no reason set, the standard text for the status is written.
    if (*c.reason != '\0') response.reason(c.reason);
    response.keep_alive(c.keep_alive);
    response.body() = c.body;
    // Derives Content-Length from the body, so it has to come after the body is set.
    response.prepare_payload();
    std::string head;
    append_response_head(head, response);
    EXPECT_EQ(head, serialized_head(response)) << c.what;
  }
}

TEST(ResponseHead, AnUnknownStatusCodeIsWrittenAsItsDigits) {
  Response response;
  // 599 has no name in Beast's status enumeration, so it is set as a plain number.
  response.result(599);
  response.version(11);
  response.prepare_payload();
  std::string head;
  append_response_head(head, response);
  EXPECT_EQ(head, serialized_head(response));
  EXPECT_TRUE(head.starts_with("HTTP/1.1 599 ")) << head;
}

}  // namespace
}  // namespace fernwick::shell
