#include "shell/arrived_credentials.h"

#include <array>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>

namespace fernwick::shell {

namespace {
// As much as the bridge takes for a head.
constexpr std::size_t kHeadPeek = 16 * 1024;
}  // namespace

bool arrived_head_shows_who_it_is(BridgeState& state,
                                  const platform::QueuedConnection& connection) {
  std::array<char, kHeadPeek> arrived;  // filled by the peek as far as it says
  const std::size_t size = connection.peek(arrived);
  if (size == 0) return false;
  http::request_parser<http::string_body> parser;
  parser.header_limit(kHeadPeek);
  parser.eager(false);
  beast::error_code error;
  parser.put(asio::buffer(arrived.data(), size), error);
  if (error || !parser.is_header_done()) return false;
  return check_head(state, parser.get(), !parser.is_done()).shown;
}

}  // namespace fernwick::shell
