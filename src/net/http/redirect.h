#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "net/http/host_map.h"
#include "net/http/transfer.h"

namespace fernwick::net::http::detail {

/// Most redirects followed for one request; the next fails it.
inline constexpr int kMaxRedirects = 10;

/// The failure of a request whose redirects went on past kMaxRedirects.
TransferFailure too_many_redirects(std::uint16_t status, std::string_view url);

/// Whether a request header carries a credential: Authorization, Proxy-Authorization, Cookie,
/// the content services' `x-api-key` and the crash service's `X-Sentry-Auth` (any case).
bool is_credential_header(std::string_view name);

/// One hop of a redirect chain: the request as sent (its URL passed through the host map) and
/// the address it stands for before the map.
struct RedirectHop {
  HttpRequest request;
  std::string address;
};

/// The hop that follows a redirect answer to `sent`: the Location resolved against the address
/// `sent` stands for, then passed through the host map; 301, 302 and 303 turn a POST (and 303
/// anything but HEAD) into a GET without a body. Credentials are dropped once the new address
/// leaves the origin (scheme, host, port) of `first_address`, the address the caller asked for,
/// and stay dropped for the rest of the chain. Nothing when the answer is not a redirect with a
/// usable Location.
std::optional<RedirectHop> next_redirect_hop(const RedirectHop& sent,
                                             std::string_view first_address, std::uint16_t status,
                                             const HeaderList& headers, const HostMap& map);

/// Hands a sink only the final answer: a redirect head ends its transfer without a body, and
/// the end of such a transfer is not the sink's end.
class RedirectSkippingSink : public ResponseSink {
 public:
  explicit RedirectSkippingSink(std::shared_ptr<ResponseSink> inner) : inner_(std::move(inner)) {}
  /// Wraps another sink, for the next request of a lane.
  void wrap(std::shared_ptr<ResponseSink> inner) {
    inner_ = std::move(inner);
    skipped_ = false;
  }
  std::optional<TransferFailure> on_start() override;
  bool on_head(const ResponseHead& head) override;
  std::optional<TransferFailure> on_body(std::string_view bytes) override;
  void on_end(bool complete) override;
  /// Whether the last transfer's answer was a redirect, whose end the sink has not heard.
  [[nodiscard]] bool skipped() const { return skipped_; }
  /// The chain ends at that redirect (not followed): the sink hears that it did not end whole.
  void end_unfollowed() {
    if (std::exchange(skipped_, false)) inner_->on_end(false);
  }
  bool ready_for_body() override { return inner_->ready_for_body(); }
  void on_resumable(std::function<void()> resume) override {
    inner_->on_resumable(std::move(resume));
  }

 private:
  std::shared_ptr<ResponseSink> inner_;
  bool skipped_ = false;  ///< this transfer's answer was a redirect
};

}  // namespace fernwick::net::http::detail
