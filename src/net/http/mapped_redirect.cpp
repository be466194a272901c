/*
 * Works out the request that follows a redirect answer and keeps the redirect answer itself away
 * from the wrapped sink. mapped_redirect tests the status and Location, resolves the target
 * against the URL just sent, maps it and adapts a copy of the request. RedirectSkippingSink makes
 * the same status and Location test when a head arrives, so both sides have to agree on what
 * counts as a redirect.
 */
#include "net/http/mapped_redirect.h"

#include <algorithm>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "util/text/utf8.h"

namespace fernwick::net::http::detail {

namespace {

// Other 3xx codes, such as 300 and 304, count as final answers even when they carry a Location.
bool is_followed_status(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An address that does not parse matches nothing, so mapped_redirect then drops the credentials.
bool same_origin(std::string_view a, std::string_view b) {
  const auto x = boost::urls::parse_uri(a);
  const auto y = boost::urls::parse_uri(b);
  return x && y && util::text::equals_ascii_ci(x->scheme(), y->scheme()) &&
         util::text::equals_ascii_ci(x->encoded_host(), y->encoded_host()) &&
         x->port() == y->port();
}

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

std::optional<HttpRequest> mapped_redirect(const HttpRequest& sent, std::string_view first_url,
                                           std::uint16_t status, const HeaderList& headers,
                                           const HostMap& map) {
  if (!is_followed_status(status)) return std::nullopt;
  const auto location = find_header(headers, "Location");
  if (!location) return std::nullopt;
  auto target = resolve(sent.url, *location);
  if (!target) return std::nullopt;
  HttpRequest next = sent;
  next.url = map.apply(std::move(*target));
  // On 303 a PUT or POST becomes GET while HEAD stays HEAD; on 301 or 302 a PUT is repeated with
  // its body. 307 and 308 change neither method nor body.
  const bool to_get = (status == 303 && sent.method != "HEAD") ||
                      ((status == 301 || status == 302) && sent.method == "POST");
  if (to_get) {
    next.method = "GET";
    next.body = std::monostate{};
  }
  if (!same_origin(next.url, first_url)) {
    std::erase_if(next.headers, [](const auto& header) {
      return util::text::equals_ascii_ci(header.first, "Authorization") ||
             util::text::equals_ascii_ci(header.first, "Cookie");
    });
  }
  return next;
}

std::optional<TransferFailure> RedirectSkippingSink::on_start() {
  // The flag covers one transfer: left set after a redirect, it would swallow the end of the final
  // answer.
  skipped_ = false;
  return inner_->on_start();
}

bool RedirectSkippingSink::on_head(const ResponseHead& head) {
  if (is_followed_status(head.status) && find_header(head.headers, "Location")) {
    skipped_ = true;
    return false;
  }
  return inner_->on_head(head);
}

void RedirectSkippingSink::on_end(bool complete) {
  if (!skipped_) inner_->on_end(complete);
}

std::optional<TransferFailure> RedirectSkippingSink::on_body(std::string_view bytes) {
  return inner_->on_body(bytes);
}

}  // namespace fernwick::net::http::detail
