#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace fernwick::net::http {

/// The one error of every request made through the request layer. what() is the display text
/// that commands answer the page with; every kind but Decode and NotFound begins it with the
/// request's context label.
class HttpRequestError : public Error {
 public:
  /// The kinds, in declaration order.
  enum class Kind : std::uint8_t {
    Transport,         ///< building or sending failed, or no response head arrived
    Read,              ///< the head arrived but the body could not be read
    Status,            ///< an answer outside 200-299 (or a retried 429/5xx)
    StatusHinted,      ///< as Status, with the request's hint for it
    Decode,            ///< a 2xx body that is not the expected JSON
    NotFound,          ///< absence on the front-end that treats it as an outcome
    Serialize,         ///< the JSON request body could not be written; nothing was sent
    Timeout,           ///< one attempt ran out of time
    RetriesExhausted,  ///< two or more attempts, the last one failed
  };

  static HttpRequestError transport(std::string context, std::string source);
  static HttpRequestError read(std::string context, std::uint16_t status, std::string source);
  static HttpRequestError status(std::string context, std::uint16_t status, std::string body);
  static HttpRequestError status_hinted(std::string context, std::uint16_t status, std::string body,
                                        std::string hint);
  static HttpRequestError decode(std::string context, std::uint16_t status, std::string body,
                                 std::string source);
  static HttpRequestError not_found(std::string message);
  static HttpRequestError serialize(std::string context, std::string message);
  static HttpRequestError timeout(std::string context, std::string url,
                                  std::chrono::nanoseconds elapsed);
  static HttpRequestError retries_exhausted(std::string context, std::string url,
                                            std::uint32_t attempts, HttpRequestError last);

  [[nodiscard]] Kind kind() const { return kind_; }
  /// The request's label; empty for NotFound.
  [[nodiscard]] const std::string& context() const { return fields_->context; }
  /// The HTTP status of Read, Status, StatusHinted and Decode.
  [[nodiscard]] std::optional<std::uint16_t> status() const { return fields_->status; }
  /// The whole response body as text, untrimmed (Status, StatusHinted, Decode).
  [[nodiscard]] const std::string& body() const { return fields_->body; }
  [[nodiscard]] const std::string& hint() const { return fields_->hint; }
  /// The underlying library's or reader's text (Transport, Read, Decode).
  [[nodiscard]] const std::string& source() const { return fields_->source; }
  /// NotFound's fixed text, Serialize's writer text.
  [[nodiscard]] const std::string& message() const { return fields_->message; }
  /// The URL as the caller gave it (Timeout, RetriesExhausted).
  [[nodiscard]] const std::string& url() const { return fields_->url; }
  [[nodiscard]] std::chrono::nanoseconds elapsed() const { return fields_->elapsed; }
  [[nodiscard]] std::uint32_t attempts() const { return fields_->attempts; }
  /// The error of the last attempt of RetriesExhausted; nullptr for the other kinds.
  [[nodiscard]] const HttpRequestError* last() const { return fields_->last.get(); }
  /// This error, or for RetriesExhausted the error of its last attempt (followed all the way).
  [[nodiscard]] const HttpRequestError& innermost() const;

  /// The kind's name and its fields, for log records written for diagnosis:
  /// Status { context: "Player lookup", status: 404 Not Found, body: "none" }
  [[nodiscard]] std::string diagnostic() const;

 private:
  struct Fields {
    std::string context;
    std::optional<std::uint16_t> status;
    std::string body;
    std::string hint;
    std::string source;
    std::string message;
    std::string url;
    std::chrono::nanoseconds elapsed{0};
    std::uint32_t attempts = 0;
    std::shared_ptr<const HttpRequestError> last;
  };

  HttpRequestError(Kind kind, Fields fields);
  static std::string display(Kind kind, const Fields& fields);

  Kind kind_;
  std::shared_ptr<const Fields> fields_;
};

/// The name of a kind as written in diagnostics ("RetriesExhausted").
std::string_view kind_name(HttpRequestError::Kind kind);

/// A duration in its largest fitting unit with the unit's suffix: "10s", "1.5s", "250ms".
std::string format_duration(std::chrono::nanoseconds duration);

/// Longest body text, in bytes, that an error text shows; longer bodies are cut there.
inline constexpr std::size_t kShownBodyLimit = 1024;

/// A response body as error texts show it: without leading and trailing Unicode white space
/// and cut after kShownBodyLimit bytes (at a character boundary) with a note of its length.
std::string shown_body(std::string_view body);

}  // namespace fernwick::net::http
