#include "net/loopback/arrived_head.h"

#include <array>
#include <string_view>

namespace fernwick::net::loopback {

namespace {
// As much as the bridge takes for a head; a longer one is refused there anyway.
constexpr std::size_t kHeadPeek = 16 * 1024;
}  // namespace

bool holds_partial_head(const platform::QueuedConnection& connection) {
  std::array<char, kHeadPeek> arrived;  // filled by the peek as far as it says
  const std::size_t size = connection.peek(arrived);
  if (size == 0) return false;
  return std::string_view(arrived.data(), size).find("\r\n\r\n") == std::string_view::npos;
}

}  // namespace fernwick::net::loopback
