/*
 * Redirects URLs by origin, using a table read from text. parse splits the text and hands each
 * pair to parse_entry, which stores the origin in the form origin_of gives. rewrite passes the
 * requested URL through the same function, so the lookup is a plain string comparison.
 * process_host_map builds one map from the environment on its first call and shares it from then
 * on.
 */
#include "net/http/host_map.h"

#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/url/parse.hpp>

#include "core/log.h"
#include "util/text/utf8.h"

namespace fernwick::net::http {

namespace {

// The empty result doubles as the mark of an unsupported scheme for is_known_scheme, so a scheme
// added here becomes mappable too.
std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  return "";
}

bool is_known_scheme(std::string_view scheme) { return !default_port(scheme).empty(); }

/// scheme://host[:port] in lower case, with the scheme's default port left out.
std::string origin_of(const boost::urls::url_view& url) {
  const std::string scheme = util::text::ascii_lower(url.scheme());
  std::string origin = scheme + "://" + util::text::ascii_lower(url.encoded_host());
  // On https, port 443 is dropped and 8443 is kept, so a URL that spells out the default port
  // matches one that does not.
  if (url.has_port() && url.port() != default_port(scheme)) {
    origin += ":";
    origin += url.port();
  }
  return origin;
}

std::expected<HostMap::Entry, std::string> parse_entry(std::string_view pair) {
  const size_t equals = pair.find('=');
  const auto bad = [&](std::string_view why) {
    return std::unexpected(fmt::format("invalid host map entry `{}`: {}", pair, why));
  };
  if (equals == std::string_view::npos) return bad("expected origin=replacement");
  const auto origin = boost::urls::parse_uri(pair.substr(0, equals));
  const auto replacement = boost::urls::parse_uri(pair.substr(equals + 1));
  if (!origin || !replacement) return bad("not an absolute URL");
  for (const auto& url : {*origin, *replacement}) {
    if (!is_known_scheme(util::text::ascii_lower(url.scheme())) || url.encoded_host().empty()) {
      return bad("only http, https, ws and wss addresses with a host can be mapped");
    }
    if (url.has_query() || url.has_fragment()) return bad("a query or fragment cannot be mapped");
  }
  // Matching looks at the origin alone, so a path here would have no effect; a lone "/" counts as
  // none.
  if (!origin->encoded_path().empty() && origin->encoded_path() != "/") {
    return bad("the origin must not carry a path");
  }
  // The path added in rewrite brings its own leading "/", so a kept one would be doubled: a
  // replacement ending in /fake/ is stored with /fake, and /v1 then gives /fake/v1.
  std::string target(pair.substr(equals + 1));
  while (target.ends_with('/')) target.pop_back();
  return HostMap::Entry{origin_of(*origin), std::move(target)};
}

}  // namespace

std::expected<HostMap, std::string> HostMap::parse(std::string_view text) {
  HostMap map;
  while (!text.empty()) {
    const size_t semicolon = text.find(';');
    std::string_view pair = text.substr(0, semicolon);
    text = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
    while (!pair.empty() && (pair.front() == ' ' || pair.front() == '\t')) pair.remove_prefix(1);
    while (!pair.empty() && (pair.back() == ' ' || pair.back() == '\t')) pair.remove_suffix(1);
    if (pair.empty()) continue;
    auto entry = parse_entry(pair);
    // One bad entry discards the pairs already read, so the caller gets a whole map or an error.
    if (!entry) return std::unexpected(std::move(entry.error()));
    map.entries_.push_back(std::move(*entry));
  }
  return map;
}

std::optional<std::string> HostMap::rewrite(std::string_view url) const {
  if (entries_.empty()) return std::nullopt;
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->encoded_host().empty()) return std::nullopt;
  const std::string origin = origin_of(*parsed);
  // Entries are tried in the order given, so the first wins when an origin is listed twice.
  for (const Entry& entry : entries_) {
    if (entry.origin != origin) continue;
    std::string mapped = entry.replacement;
    mapped += parsed->encoded_path();
    if (parsed->has_query()) {
      mapped += '?';
      mapped += parsed->encoded_query();
    }
    if (parsed->has_fragment()) {
      mapped += '#';
      mapped += parsed->encoded_fragment();
    }
    return mapped;
  }
  return std::nullopt;
}

std::string HostMap::apply(std::string url) const {
  if (auto mapped = rewrite(url)) return std::move(*mapped);
  return url;
}

namespace {

std::shared_ptr<const HostMap> read_process_host_map() {
  const char* text = std::getenv("FERNWICK_HOST_MAP");
  if (text == nullptr || *text == '\0') return std::make_shared<const HostMap>();
  auto& logger = log::logger("util::http");
  auto map = HostMap::parse(text);
  if (!map) {
    logger.error("FERNWICK_HOST_MAP is ignored: {}", map.error());
    return std::make_shared<const HostMap>();
  }
  std::vector<std::string> origins;
  for (const auto& entry : map->entries()) origins.push_back(entry.origin);
  logger.warn("FERNWICK_HOST_MAP redirects requests for {}", fmt::join(origins, ", "));
  return std::make_shared<const HostMap>(std::move(*map));
}

}  // namespace

std::shared_ptr<const HostMap> process_host_map() {
  // A function-local static is initialised once even when several threads arrive together; later
  // changes to the variable have no effect.
  static const std::shared_ptr<const HostMap> map = read_process_host_map();
  return map;
}

}  // namespace fernwick::net::http
