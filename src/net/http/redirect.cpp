/*
 * Follows redirect chains one hop at a time while keeping two views of each target: the address
 * the caller means and the URL it is really sent to. next_redirect_hop resolves and compares
 * origins on the first and sends to the second, which the host map produces. RedirectSkippingSink
 * hides the redirect answers in between, so the wrapped sink sees the head and body of the final
 * answer only. Its skipped flag lives from the redirect's head until the next start, wrap or
 * end_unfollowed.
 */
#include "net/http/redirect.h"

#include <algorithm>

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "util/text/utf8.h"

namespace fernwick::net::http::detail {

namespace {

bool is_followed_status(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The port an address is reached on: its own, else its scheme's.
std::string_view effective_port(const boost::urls::url_view& url) {
  if (url.has_port()) return url.port();
  if (util::text::equals_ascii_ci(url.scheme(), "https")) return "443";
  if (util::text::equals_ascii_ci(url.scheme(), "http")) return "80";
  // Without a port or a known scheme the result is empty; same_origin has by then found the
  // schemes equal, so two such addresses match on scheme and host.
  return {};
}

// An https address without a port equals the same one with 443 written out. If either side does
// not parse the answer is false, which makes next_redirect_hop drop the credentials.
bool same_origin(std::string_view a, std::string_view b) {
  const auto x = boost::urls::parse_uri(a);
  const auto y = boost::urls::parse_uri(b);
  return x && y && util::text::equals_ascii_ci(x->scheme(), y->scheme()) &&
         util::text::equals_ascii_ci(x->encoded_host(), y->encoded_host()) &&
         effective_port(*x) == effective_port(*y);
}

// The base must be absolute, while the Location may be relative: `c#top` against a base path of
// `/a/b?x=1` gives `/a/c`. The fragment goes because it is not part of what an HTTP request sends.
std::optional<std::string> resolve(std::string_view base, std::string_view location) {
  const auto base_url = boost::urls::parse_uri(base);
  const auto reference = boost::urls::parse_uri_reference(location);
  if (!base_url || !reference) return std::nullopt;
  boost::urls::url target;
  if (!boost::urls::resolve(*base_url, *reference, target)) return std::nullopt;
  target.remove_fragment();
  return std::string(target.buffer());
}

}  // namespace

TransferFailure too_many_redirects(std::uint16_t status, std::string_view url) {
  return {.kind = TransferFailure::Kind::Transport,
          .status = status,
          .message = fmt::format("error following redirect for url ({})", url),
          .detail = fmt::format("Maximum ({}) redirects followed", kMaxRedirects)};
}

bool is_credential_header(std::string_view name) {
  // next_redirect_hop erases exactly these names; a credential header not listed here would travel
  // on to another origin.
  for (const std::string_view credential :
       {"Authorization", "Proxy-Authorization", "Cookie", "x-api-key", "X-Sentry-Auth"}) {
    if (util::text::equals_ascii_ci(name, credential)) return true;
  }
  return false;
}

std::optional<RedirectHop> next_redirect_hop(const RedirectHop& sent,
                                             std::string_view first_address, std::uint16_t status,
                                             const HeaderList& headers, const HostMap& map) {
  if (!is_followed_status(status)) return std::nullopt;
  const auto location = find_header(headers, "Location");
  if (!location) return std::nullopt;
  // Resolving against the mapped URL instead would carry the mapped host into every later relative
  // Location and into the origin check.
  auto target = resolve(sent.address, *location);
  if (!target) return std::nullopt;
  RedirectHop next{sent.request, std::move(*target)};
  next.request.url = map.apply(next.address);
  const std::string& method = sent.request.method;
  // A 302 answer to a PUT keeps its method and body, as 307 and 308 do for any method.
  const bool to_get =
      (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
  if (to_get) {
    next.request.method = "GET";
    next.request.body = std::monostate{};
  }
  // Judged on the addresses the caller meant, not where the host map sends them: two services
  // mapped to one loopback fake are still two origins.
  if (!same_origin(next.address, first_address)) {
    // The headers leave the copy that becomes the next `sent`, so a chain that returns to the
    // first origin does not get them back.
    std::erase_if(next.request.headers,
                  [](const auto& header) { return is_credential_header(header.first); });
  }
  return next;
}

std::optional<TransferFailure> RedirectSkippingSink::on_start() {
  // The wrapped sink hears a start for each transfer of the chain, also for one that turns out to
  // be a redirect.
  skipped_ = false;
  return inner_->on_start();
}

bool RedirectSkippingSink::on_head(const ResponseHead& head) {
  // Only the presence of Location is tested here. When next_redirect_hop then cannot resolve it,
  // the wrapped sink has heard no end yet, and end_unfollowed delivers it.
  if (is_followed_status(head.status) && find_header(head.headers, "Location")) {
    skipped_ = true;
    return false;
  }
  return inner_->on_head(head);
}

void RedirectSkippingSink::on_end(bool complete) {
  // The flag stays set here, since skipped() and end_unfollowed() read it after the transfer.
  if (!skipped_) inner_->on_end(complete);
}

std::optional<TransferFailure> RedirectSkippingSink::on_body(std::string_view bytes) {
  return inner_->on_body(bytes);
}

}  // namespace fernwick::net::http::detail
