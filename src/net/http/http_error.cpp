/*
 * Builds the errors of HTTP requests and the two texts they can give. A static factory fills the
 * fields its kind uses and passes them to the constructor, which has display compose the short
 * text once and then keeps the fields in shared, immutable storage, so copies of an error share
 * them. diagnostic composes the fuller log text on demand from the same fields. A RetriesExhausted
 * error links to the error of its last attempt, which display, diagnostic and innermost follow.
 */
#include "net/http/http_error.h"

#include <fmt/format.h>

#include "net/http/status_text.h"
#include "util/text/utf8.h"

namespace fernwick::net::http {
namespace {

using RequestKind = HttpRequestError::Kind;

// A text as a quoted literal for diagnostics.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string_view kind_name(RequestKind kind) {
  switch (kind) {
    case RequestKind::Transport: return "Transport";
    case RequestKind::Read: return "Read";
    case RequestKind::Status: return "Status";
    case RequestKind::StatusHinted: return "StatusHinted";
    case RequestKind::Decode: return "Decode";
    case RequestKind::NotFound: return "NotFound";
    case RequestKind::Serialize: return "Serialize";
    case RequestKind::Timeout: return "Timeout";
    case RequestKind::RetriesExhausted: return "RetriesExhausted";
  }
  // Reached for a value outside the enumeration. Without a default label, compilers can warn when
  // a new kind has no case above.
  return "Unknown";
}

std::string format_duration(std::chrono::nanoseconds duration) {
  struct Unit {
    std::int64_t size;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {
      {1'000'000'000, "s"}, {1'000'000, "ms"}, {1'000, "µs"}, {1, "ns"}};
  const std::int64_t ns = duration.count();
  for (const auto& unit : kUnits) {
    // Takes the first unit that fits at least once. Nanoseconds are accepted regardless, so zero
    // gives "0ns" and a negative duration stays in nanoseconds.
    if (ns < unit.size && unit.size != 1) continue;
    std::string text = std::to_string(ns / unit.size);
    if (std::int64_t rest = ns % unit.size; rest != 0) {
      // The remainder is padded to the unit's digit count before its trailing zeros go: 1,050,000
      // ns is 1 ms with 50,000 left, padded to "050000" and cut to "05", so the text is "1.05ms".
      // Without the padding it would read "1.5ms".
      std::string fraction = fmt::format("{:0{}}", rest, std::to_string(unit.size).size() - 1);
      fraction.erase(fraction.find_last_not_of('0') + 1);
      text += "." + fraction;
    }
    return text + unit.suffix;
  }
  return "0ns";
}

std::string shown_body(std::string_view body) {
  std::string_view trimmed = util::text::trim_unicode_whitespace(body);
  if (trimmed.size() <= kShownBodyLimit) return std::string(trimmed);
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the start of
  // that character. If a two-byte character begins at index 1023, the cut drops from 1024 to 1023
  // and leaves it out whole.
  std::size_t cut = kShownBodyLimit;
  while (cut > 0 && (static_cast<unsigned char>(trimmed[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{}… ({} bytes in all)", trimmed.substr(0, cut), trimmed.size());
}

// The base class is initialised before the members, so display reads the fields before they are
// moved away. Here fields_ does not exist yet and cannot supply the text.
HttpRequestError::HttpRequestError(RequestKind kind, Fields fields)
    : Error(display(kind, fields)),
      kind_(kind),
      fields_(std::make_shared<const Fields>(std::move(fields))) {}

std::string HttpRequestError::display(RequestKind kind, const Fields& f) {
  const std::string status = f.status ? status_text(*f.status) : std::string();
  switch (kind) {
    case RequestKind::Transport: return fmt::format("{}: request failed: {}", f.context, f.source);
    case RequestKind::Read:
      return fmt::format("{}: failed to read response (HTTP {}): {}", f.context, status, f.source);
    case RequestKind::Status:
      return fmt::format("{} failed: HTTP {} — {}", f.context, status, shown_body(f.body));
    case RequestKind::StatusHinted:
      return fmt::format("{} failed (HTTP {}): {} — {}", f.context, status, f.hint,
                         shown_body(f.body));
    case RequestKind::Decode:
      return fmt::format("Failed to parse {} response (HTTP {}): {} | body: {}", f.context, status,
                         f.source, shown_body(f.body));
    case RequestKind::NotFound: return f.message;
    case RequestKind::Serialize:
      return fmt::format("{}: failed to serialize request body: {}", f.context, f.message);
    case RequestKind::Timeout:
      return fmt::format("{}: request to {} timed out after {}", f.context, f.url,
                         format_duration(f.elapsed));
    case RequestKind::RetriesExhausted:
      // The last attempt's text goes in whole; its own display call has already shortened a long
      // body.
      return fmt::format("{}: request to {} failed after {} attempts: {}", f.context, f.url,
                         f.attempts, f.last ? f.last->what() : "");
  }
  return f.context;
}

// Designated initialisers must follow the order in which Fields declares its members. A field left
// out keeps its default, so status has no value here and diagnostic omits it.
HttpRequestError HttpRequestError::transport(std::string context, std::string source) {
  return {RequestKind::Transport, {.context = std::move(context), .source = std::move(source)}};
}

HttpRequestError HttpRequestError::read(std::string context, std::uint16_t status,
                                        std::string source) {
  return {RequestKind::Read,
          {.context = std::move(context), .status = status, .source = std::move(source)}};
}

HttpRequestError HttpRequestError::status(std::string context, std::uint16_t status,
                                          std::string body) {
  return {RequestKind::Status,
          {.context = std::move(context), .status = status, .body = std::move(body)}};
}

HttpRequestError HttpRequestError::status_hinted(std::string context, std::uint16_t status,
                                                 std::string body, std::string hint) {
  return {RequestKind::StatusHinted,
          {.context = std::move(context),
           .status = status,
           .body = std::move(body),
           .hint = std::move(hint)}};
}

HttpRequestError HttpRequestError::decode(std::string context, std::uint16_t status,
                                          std::string body, std::string source) {
  return {RequestKind::Decode,
          {.context = std::move(context),
           .status = status,
           .body = std::move(body),
           .source = std::move(source)}};
}

HttpRequestError HttpRequestError::not_found(std::string message) {
  return {RequestKind::NotFound, {.message = std::move(message)}};
}

HttpRequestError HttpRequestError::serialize(std::string context, std::string message) {
  return {RequestKind::Serialize, {.context = std::move(context), .message = std::move(message)}};
}

HttpRequestError HttpRequestError::timeout(std::string context, std::string url,
                                           std::chrono::nanoseconds elapsed) {
  return {RequestKind::Timeout,
          {.context = std::move(context), .url = std::move(url), .elapsed = elapsed}};
}

HttpRequestError HttpRequestError::retries_exhausted(std::string context, std::string url,
                                                     std::uint32_t attempts,
                                                     HttpRequestError last) {
  return {RequestKind::RetriesExhausted,
          {.context = std::move(context),
           .url = std::move(url),
           .attempts = attempts,
           .last = std::make_shared<const HttpRequestError>(std::move(last))}};
}

// The result refers to this object or to an error owned by its fields, so it must not be used
// after they are gone.
const HttpRequestError& HttpRequestError::innermost() const {
  const HttpRequestError* error = this;
  while (error->last()) error = error->last();
  return *error;
}

std::string HttpRequestError::diagnostic() const {
  const Fields& f = *fields_;
  std::string out = std::string(kind_name(kind_)) + " {";
  // The flag lives in the lambda and survives between calls, so the comma is right whichever field
  // comes first: context for most kinds, message for NotFound.
  auto field = [&out, first = true](std::string_view name, const std::string& value) mutable {
    out += fmt::format("{} {}: {}", first ? "" : ",", name, value);
    first = false;
  };
  if (kind_ != RequestKind::NotFound) field("context", quoted(f.context));
  if (f.status) field("status", status_text(*f.status));
  // The body is written in full here, without the limit that shown_body applies in display.
  if (kind_ == RequestKind::Status || kind_ == RequestKind::StatusHinted ||
      kind_ == RequestKind::Decode)
    field("body", quoted(f.body));
  if (kind_ == RequestKind::StatusHinted) field("hint", quoted(f.hint));
  if (kind_ == RequestKind::Transport || kind_ == RequestKind::Read || kind_ == RequestKind::Decode)
    field("source", quoted(f.source));
  if (kind_ == RequestKind::NotFound || kind_ == RequestKind::Serialize)
    field("message", quoted(f.message));
  if (kind_ == RequestKind::Timeout || kind_ == RequestKind::RetriesExhausted)
    field("url", quoted(f.url));
  if (kind_ == RequestKind::Timeout) field("elapsed", format_duration(f.elapsed));
  if (kind_ == RequestKind::RetriesExhausted) {
    field("attempts", std::to_string(f.attempts));
    // The nested record is left unquoted, so its braces show the structure and its texts are not
    // escaped twice.
    field("last", f.last ? f.last->diagnostic() : "none");
  }
  return out + " }";
}

}  // namespace fernwick::net::http
