/*
 * Builds the one-shot response text and cleans up raw request bytes, the two non-template steps
 * that the header's write and read coroutines rely on.
 */
#include "net/loopback/loopback_http.h"

#include <fmt/format.h>

#include "util/text/utf8.h"

namespace fernwick::net::loopback {

std::string format_loopback_response(std::string_view status, std::string_view content_type,
                                     std::string_view body) {
  return fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      status, content_type, body.size(), body);
}

std::string loopback_request_text(std::string_view bytes) { return util::text::utf8_lossy(bytes); }

}  // namespace fernwick::net::loopback
