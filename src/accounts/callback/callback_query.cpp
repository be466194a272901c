/*
 * Picks apart the raw text of a sign-in callback request: its method and target, the code and
 * state in the query, and whether the state is the expected one. The request helpers share one
 * word splitter and look only at the first two words. Results typed as string_view point into the
 * caller's text, which must outlive them.
 */
#include "accounts/callback/callback_query.h"

#include <span>
#include <vector>

#include <openssl/crypto.h>

#include "util/text/query.h"
#include "util/text/utf8.h"

namespace fernwick::accounts::callback {
namespace {

// A fixed set of characters, so the split does not depend on the locale as std::isspace would.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Stops after `limit` words, so the rest of the request is not scanned. With limit 2, "GET
// /cb?code=1 HTTP/1.1" gives "GET" and "/cb?code=1".
std::vector<std::string_view> words(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing white space leaves an empty range here, which must not count as a word.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The decoded value, or the value as spelled when its decoded bytes are not UTF-8.
std::optional<std::string> value_of(std::span<const util::text::QueryField> fields,
                                    std::string_view name) {
  const auto* field = util::text::last_field(fields, name);
  if (field == nullptr) return std::nullopt;
  return util::text::is_valid_utf8(field->value) ? field->value : field->raw_value;
}

}  // namespace

CallbackQuery parse_callback_query(std::string_view target) {
  CallbackQuery query;
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return query;
  // For "/cb?code=a%20b&state=x+y" this yields code "a b" and state "x+y".
  const auto fields =
      util::text::decode_query(target.substr(mark + 1), util::text::PlusSign::kItself);
  query.code = value_of(fields, "code");
  query.state = value_of(fields, "state");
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
  // Without a "?" find returns npos, and substr then takes the whole target.
  return parts[1].substr(0, parts[1].find('?')) == path;
}

bool state_matches(std::string_view received, std::string_view expected) {
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be equal
  // first.
  if (received.size() != expected.size()) return false;
  return CRYPTO_memcmp(received.data(), expected.data(), expected.size()) == 0;
}

}  // namespace fernwick::accounts::callback
