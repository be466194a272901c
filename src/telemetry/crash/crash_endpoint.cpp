/*
 * Splits a configured endpoint into its parts and builds the upload URL and authentication header
 * from them. Parsing runs from left to right: scheme, key up to "@", authority up to the next
 * slash, then the last path segment as the project. The first broken rule ends it with an error
 * text. Whether http is allowed is settled last, because that depends on the authority.
 */
#include "telemetry/crash/crash_endpoint.h"

#include <algorithm>

namespace fernwick::telemetry::crash {
namespace {

// Refuses spaces, control characters and URL separators. Empty text passes, so callers test for
// that separately.
bool plain_text(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return c > ' ' && c != '/' && c != '@' && c != '?' && c != '#' && c != 0x7F;
  });
}

// "127.0.0.1:9000", "localhost", "[::1]:80": the host without its port is this machine.
bool loopback_host(std::string_view authority) {
  std::string_view host = authority;
  if (host.starts_with('[')) {
    // "[::1]:80" gives "[::1]". Without a closing bracket, npos + 1 wraps to 0, which leaves an
    // empty host that is not loopback.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  // Digits and exactly three dots are required, so a host name that merely begins with "127." is
  // not taken for a loopback address.
  const bool ipv4_loopback =
      host.starts_with("127.") && std::ranges::count(host, '.') == 3 &&
      std::ranges::all_of(host, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  return host == "localhost" || host == "[::1]" || ipv4_loopback;
}

}  // namespace

// With path "/x" and project "7", the part after the authority is "/x/api/7/envelope/".
std::string CrashEndpoint::envelope_url() const {
  return scheme + "://" + authority + path + "/api/" + project + "/envelope/";
}

std::string CrashEndpoint::auth_header(std::string_view client_name) const {
  return "Sentry sentry_version=7, sentry_client=" + std::string(client_name) +
         ", sentry_key=" + public_key;
}

std::expected<CrashEndpoint, std::string> parse_crash_endpoint(std::string_view text) {
  CrashEndpoint endpoint;
  endpoint.text = std::string(text);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::unexpected("it is not a URL");
  endpoint.scheme = std::string(text.substr(0, scheme_end));
  if (endpoint.scheme != "https" && endpoint.scheme != "http") {
    return std::unexpected("the scheme must be https");
  }
  std::string_view rest = text.substr(scheme_end + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) {
    return std::unexpected("it must not carry a query or a fragment");
  }
  const auto at = rest.find('@');
  const auto first_slash = rest.find('/');
  // An "@" after the first slash belongs to the path and cannot mark the end of a key.
  if (at == std::string_view::npos || (first_slash != std::string_view::npos && at > first_slash)) {
    return std::unexpected("it names no public key");
  }
  // A legacy secret after ":" is not needed and never sent.
  std::string_view key = rest.substr(0, at);
  // "abc:def" is cut to "abc"; without a colon, find gives npos and the whole key stays.
  key = key.substr(0, key.find(':'));
  if (key.empty() || !plain_text(key)) return std::unexpected("it names no public key");
  endpoint.public_key = std::string(key);
  rest.remove_prefix(at + 1);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::unexpected("it names no project");
  endpoint.authority = std::string(rest.substr(0, slash));
  if (endpoint.authority.empty() || !plain_text(endpoint.authority)) {
    return std::unexpected("it names no host");
  }
  // The view starts at the slash, so the rfind below succeeds. "/x/7/" is trimmed to "/x/7" and
  // gives project "7" and path "/x"; "/7" gives an empty path; a lone "/" is kept and gives an
  // empty project, which is refused.
  std::string_view path = rest.substr(slash);
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const auto last = path.rfind('/');
  endpoint.project = std::string(path.substr(last + 1));
  endpoint.path = std::string(path.substr(0, last));
  if (endpoint.project.empty() || !plain_text(endpoint.project)) {
    return std::unexpected("it names no project");
  }
  // Reports travel in clear only to a service on this machine.
  if (endpoint.scheme == "http" && !loopback_host(endpoint.authority)) {
    return std::unexpected("the scheme must be https");
  }
  return endpoint;
}

}  // namespace fernwick::telemetry::crash
