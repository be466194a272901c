/*
 * Asks a URL for its status alone: a sink ends the transfer as soon as the head arrives, which
 * counts as success with an empty body. Failures are reduced to their message, so callers cannot
 * tell a time-out from a refused connection by kind.
 */
#include "net/http/status_probe.h"

namespace fernwick::net::http {
namespace {

// Takes the head and stops the transfer there.
class HeadOnlySink final : public ResponseSink {
 public:
  bool on_head(const ResponseHead&) override { return false; }
  std::optional<TransferFailure> on_body(std::string_view) override { return std::nullopt; }
};

}  // namespace

boost::asio::awaitable<std::expected<std::uint16_t, std::string>> fetch_status(
    const HttpClient& client, std::string url, std::chrono::milliseconds timeout) {
  HttpRequest request{.url = std::move(url), .timeout = timeout};
  auto sink = std::make_shared<HeadOnlySink>();
  TransferResult result = co_await client.send(std::move(request), std::move(sink));
  if (!result) co_return std::unexpected(std::move(result.error().message));
  co_return result->status;
}

}  // namespace fernwick::net::http
