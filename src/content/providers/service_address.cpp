/*
 * Checks and escapes text that goes into service requests: whole URLs are validated and handed
 * back unchanged, while ids and JSON values are encoded for the place they are put in.
 */
#include "content/providers/service_address.h"

#include <algorithm>

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "content/providers/provider_error.h"
#include "serde/json.h"
#include "util/text/percent.h"

namespace fernwick::content::providers {
namespace {

// Only the text before the first colon counts: "example.com/a:b" has none, since the slash is no
// scheme character.
bool has_scheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(text[0])) return false;
  return std::all_of(
      text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
        return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
      });
}

}  // namespace

std::string absolute_url(std::string text) {
  if (!has_scheme(text)) throw ProviderError("Invalid URL: relative URL without a base");
  // The result is a view into `text`, which must stay unmoved until the checks below are done.
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) throw ProviderError(fmt::format("Invalid URL: {}", parsed.error().message()));
  const auto scheme = parsed->scheme_id();
  if ((scheme == boost::urls::scheme::http || scheme == boost::urls::scheme::https) &&
      parsed->encoded_host().empty()) {
    throw ProviderError("Invalid URL: empty host");
  }
  return text;
}

std::string path_segment(std::string_view id) {
  // Dots are unreserved, so plain encoding would leave ".." a step to the parent; here it becomes
  // "%2E%2E".
  if (!id.empty() && id.find_first_not_of('.') == std::string_view::npos) {
    std::string dots;
    for (std::size_t i = 0; i < id.size(); ++i) dots += "%2E";
    return dots;
  }
  return util::text::url_encode(id);
}

std::string json_string(std::string_view text) { return serde::to_json(std::string(text)); }

}  // namespace fernwick::content::providers
