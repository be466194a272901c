#include "app/deep_link.h"

#include <boost/url/parse.hpp>

#include <algorithm>

#include <fmt/format.h>

#include "core/app_configuration.h"
#include "util/text/query.h"
#include "util/text/utf8.h"

namespace fernwick::app {
namespace {

constexpr std::string_view kScheme = kAppConfiguration.plugins.deep_link_scheme;
constexpr std::string_view kHost = "join";
constexpr size_t kMinIdLength = 10;
constexpr size_t kMaxIdLength = 64;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a URL may hold as they are; everything else is percent-encoded before parsing.
bool kept_as_is(char c) {
  constexpr std::string_view kPunctuation = "-._~:/?@!$&'()*+,;=";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kPunctuation.find(c) != std::string_view::npos;
}

// Links reach us as the user or the system typed them. A browser-style URL parser strips
// surrounding spaces and control characters, drops tabs and line breaks and percent-encodes
// what a URL cannot hold as it is (spaces, quotes, braces, a "%" without two hex digits, a
// second "#", non-ASCII bytes); doing the same here lets the strict parser accept those links,
// and decoding gives the same text back.
std::string clean_link(std::string_view text) {
  const auto outside = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && outside(text.front())) text.remove_prefix(1);
  while (!text.empty() && outside(text.back())) text.remove_suffix(1);
  std::string out;
  bool in_fragment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    const bool escape =
        c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
    if (escape || kept_as_is(c) || (c == '#' && !in_fragment)) {
      in_fragment = in_fragment || c == '#';
      out += c;
    } else {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::optional<std::string> valid_session_id(std::string_view candidate) {
  std::string id(util::text::trim_unicode_whitespace(candidate));
  if (id.empty()) return std::nullopt;
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (id.size() < kMinIdLength || id.size() > kMaxIdLength) return std::nullopt;
  const bool allowed = std::ranges::all_of(
      id, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
  if (!allowed) return std::nullopt;
  return id;
}

}  // namespace

std::optional<std::string> parse_deep_link(std::string_view text) {
  const std::string link = clean_link(text);
  const auto url = boost::urls::parse_uri(link);
  if (!url) return std::nullopt;
  if (util::text::ascii_lower(url->scheme()) != kScheme) return std::nullopt;
  if (!url->has_authority() || url->encoded_host() != kHost) return std::nullopt;

  const std::string_view path = url->encoded_path();
  if (path.starts_with('/')) {
    const std::string_view rest = path.substr(1);
    const std::string_view segment = rest.substr(0, rest.find('/'));
    if (!segment.empty()) return valid_session_id(segment);
  }
  const std::string_view query = url->has_query() ? std::string_view(url->encoded_query()) : "";
  const auto value = util::text::first_value(query, "session", util::text::PlusSign::kSpace);
  if (!value) return std::nullopt;
  return valid_session_id(util::text::utf8_lossy(*value));
}

std::vector<std::string> deep_links_among(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const auto& argument : arguments) {
    const std::string link = clean_link(argument);
    const auto url = boost::urls::parse_uri(link);
    if (url && util::text::ascii_lower(url->scheme()) == kScheme) links.push_back(argument);
  }
  return links;
}

}  // namespace fernwick::app
