#include "accounts/callback/callback_query.h"

#include <vector>

#include <openssl/crypto.h>

#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::accounts::callback {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::vector<std::string_view> words(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string decode_value(std::string_view raw) {
  std::string decoded = util::text::percent_decode(raw);
  if (!util::text::is_valid_utf8(decoded)) return std::string(raw);
  return decoded;
}

}  // namespace

CallbackQuery parse_callback_query(std::string_view target) {
  CallbackQuery query;
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return query;
  std::string_view rest = target.substr(mark + 1);
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    const auto eq = piece.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view name = piece.substr(0, eq);
      if (name == "code") query.code = decode_value(piece.substr(eq + 1));
      if (name == "state") query.state = decode_value(piece.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return query;
}

std::optional<std::string_view> request_target(std::string_view request) {
  const auto parts = words(request, 2);
  if (parts.size() < 2) return std::nullopt;
  return parts[1];
}

bool is_get_request_for(std::string_view request, std::string_view path) {
  const auto parts = words(request, 2);
  if (parts.size() < 2 || parts[0] != "GET") return false;
  return parts[1].substr(0, parts[1].find('?')) == path;
}

bool state_matches(std::string_view received, std::string_view expected) {
  if (received.size() != expected.size()) return false;
  return CRYPTO_memcmp(received.data(), expected.data(), expected.size()) == 0;
}

}  // namespace fernwick::accounts::callback
