#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "net/http/http_client.h"
#include "net/http/transfer.h"
#include "serde/json.h"

namespace fernwick::net::http {

/// Turns a failed answer (status, body text) into a user-facing explanation, or nothing.
using HintFunction =
    std::function<std::optional<std::string>(std::uint16_t status, std::string_view body)>;

/// No body.
struct EmptyBody {};
/// A record already written as JSON; sent unchanged on every attempt as application/json.
struct JsonBody {
  std::string bytes;
};
/// Pairs sent form-url-encoded.
struct FormBody {
  HeaderList pairs;
};
/// Writing the JSON body failed with this text; the request fails before any attempt.
struct SerializeFailed {
  std::string message;
};

/// What a request carries. A multipart body is sent on one attempt only.
using RequestBody = std::variant<EmptyBody, JsonBody, FormBody, MultipartForm, SerializeFailed>;

/// One outgoing request for the request layer (send_with_retry.h): what to send, how long one
/// attempt may take, how often to try, and what to call the request in error texts.
struct RequestOptions {
  std::string url;                    ///< absolute; may have a query of its own
  HeaderList headers;                 ///< sent in list order
  HeaderList query;                   ///< appended to the URL's query, form-url-encoded
  std::optional<std::string> bearer;  ///< sent as "Authorization: Bearer {}" after `headers`
  RequestBody body;
  std::chrono::nanoseconds timeout{std::chrono::seconds(10)};  ///< limit of one attempt
  std::chrono::nanoseconds retry_delay{0};  ///< fixed pause before each further attempt
  std::uint32_t max_attempts = 1;           ///< 0 counts as 1
  std::string method = "GET";
  std::string context = "request";  ///< a fixed label, never request data
  HintFunction hint;
  /// Whether sending the request twice does no more than sending it once. Follows the method
  /// (GET, HEAD, OPTIONS, PUT, DELETE yes; POST, PATCH no); a caller whose POST only reads may
  /// set it. A request that is not idempotent is repeated only when its first sending provably
  /// never reached the server.
  bool idempotent = true;
  /// The client that sends the request; the shared one (http_client()) when none is given, so
  /// that a request follows the saved proxy and time-out. The sign-in code exchange passes
  /// oauth_http_client() here.
  std::optional<HttpClient> client;
  /// Largest answer body accepted; a longer one fails with a Read error (at most
  /// kMemoryBodyLimit, the default).
  std::uint64_t body_limit = kMemoryBodyLimit;

  RequestOptions& with_header(std::string name, std::string value) &;
  RequestOptions&& with_header(std::string name, std::string value) &&;
  RequestOptions& with_query(const HeaderList& pairs) &;
  RequestOptions&& with_query(const HeaderList& pairs) &&;
  RequestOptions& with_bearer(std::string token) &;
  RequestOptions&& with_bearer(std::string token) &&;
  /// The record written as compact JSON, sent as application/json. When writing fails the
  /// body records the writer's text and the request fails with Serialize before any attempt.
  template <serde::Serializable T>
  RequestOptions& with_json_body(const T& record) &;
  template <serde::Serializable T>
  RequestOptions&& with_json_body(const T& record) && {
    return std::move(with_json_body(record));
  }
  /// JSON text written elsewhere.
  RequestOptions& with_json_text(std::string json) &;
  RequestOptions&& with_json_text(std::string json) &&;
  RequestOptions& with_form_body(HeaderList pairs) &;
  RequestOptions&& with_form_body(HeaderList pairs) &&;
  RequestOptions& with_multipart_body(MultipartForm form) &;
  RequestOptions&& with_multipart_body(MultipartForm form) &&;
  RequestOptions& with_client(HttpClient sender) &;
  RequestOptions&& with_client(HttpClient sender) &&;
};

template <serde::Serializable T>
RequestOptions& RequestOptions::with_json_body(const T& record) & {
  try {
    body = JsonBody{serde::to_json(record)};
  } catch (const std::exception& failure) {
    body = SerializeFailed{failure.what()};
  }
  return *this;
}

/// A request with the defaults: no headers, query, bearer or body, the configured request
/// time-out (10 seconds when it is 0) read now, one attempt, no delay, context "request".
RequestOptions new_request_options(std::string method, std::string url);

}  // namespace fernwick::net::http
