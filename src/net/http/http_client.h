#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/http/client_options.h"
#include "net/http/transfer.h"

namespace fernwick::net::http {

namespace detail {
class TransferEngine;
struct ClientSettings;
}  // namespace detail
class HostMap;
class LaneFeed;

/// An HTTP client: its settings (connect time-out, redirects, proxy, host map) and its own transfer
/// thread with the connections it keeps open. A cheap handle: copies share everything.
///
/// Requests are sent once, exactly as given; retries, status judgement and user texts are the
/// request layer's (send_with_retry.h). Requests to localhost, 127.0.0.1 and [::1] never go
/// through the proxy.
class HttpClient {
 public:
  /// Builds a client; it never fails. When the configured proxy cannot be used, a warning is
  /// logged and every request of this client fails with "invalid proxy settings: ..." instead
  /// of going out directly behind the user's back.
  explicit HttpClient(const ClientOptions& options = {});

  /// Sends the request and reads the answer whole into memory (at most kMemoryBodyLimit).
  /// Throws boost::system::system_error (operation_aborted) when the awaiting operation is
  /// cancelled; every other outcome is a value.
  [[nodiscard]] boost::asio::awaitable<TransferResult> send(HttpRequest request) const;

  /// Sends the request and hands the answer to `sink` as it arrives; the result's body is empty.
  [[nodiscard]] boost::asio::awaitable<TransferResult> send(
      HttpRequest request, std::shared_ptr<ResponseSink> sink) const;

  /// Runs the feed's requests on one transfer thread, one after another, until the feed answers
  /// kDone (transfer_lane.h). Throws boost::system::system_error (operation_aborted) when the
  /// awaiting operation is cancelled: the request under way ends and the feed hears
  /// "cancelled".
  [[nodiscard]] boost::asio::awaitable<void> run_lane(std::shared_ptr<LaneFeed> feed) const;

  [[nodiscard]] const ClientOptions& options() const;
  /// Why the configured proxy cannot be used, when it cannot.
  [[nodiscard]] const std::optional<std::string>& proxy_error() const;

 private:
  struct Shared;
  boost::asio::awaitable<TransferResult> transfer(const detail::ClientSettings& settings,
                                                  HttpRequest request,
                                                  std::shared_ptr<ResponseSink> sink) const;
  boost::asio::awaitable<TransferResult> send_following_redirects(
      const HostMap& map, HttpRequest request, std::shared_ptr<ResponseSink> sink) const;
  std::shared_ptr<const Shared> shared_;
};

}  // namespace fernwick::net::http
