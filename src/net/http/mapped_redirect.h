#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "net/http/host_map.h"
#include "net/http/transfer.h"

namespace fernwick::net::http::detail {

/// The request that follows a redirect answer to `sent`, with its target passed through the host
/// map: 301, 302 and 303 turn a POST (and 303 anything but HEAD) into a GET without a body, as
/// the transfer library does when it follows by itself; credentials (Authorization, Cookie) are
/// dropped once the target leaves the first request's origin. Nothing when the answer is not a
/// redirect with a usable Location.
std::optional<HttpRequest> mapped_redirect(const HttpRequest& sent, std::string_view first_url,
                                           std::uint16_t status, const HeaderList& headers,
                                           const HostMap& map);

/// Hands a sink only the final answer: a redirect head ends its transfer without a body, and
/// the end of such a transfer is not the sink's end.
class RedirectSkippingSink : public ResponseSink {
 public:
  explicit RedirectSkippingSink(std::shared_ptr<ResponseSink> inner) : inner_(std::move(inner)) {}
  std::optional<TransferFailure> on_start() override;
  bool on_head(const ResponseHead& head) override;
  std::optional<TransferFailure> on_body(std::string_view bytes) override;
  void on_end(bool complete) override;

 private:
  std::shared_ptr<ResponseSink> inner_;
  bool skipped_ = false;  ///< this transfer's answer was a redirect
};

}  // namespace fernwick::net::http::detail
