#include "net/http/http_client.h"

#include <algorithm>
#include <vector>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/use_awaitable.hpp>


#include "core/log.h"
#include "core/usable_cores.h"
#include "net/http/redirect.h"
#include "net/http/transfer_engine.h"

namespace fernwick::net::http {
namespace asio = boost::asio;

namespace {

// Transfer threads of one client. One thread receives, writes and hashes at about the speed
// of a loopback link; a few let many parallel downloads use more than one core. Each starts
// with its first transfer, so a client that sends one request at a time runs one thread.
std::size_t engine_count() {
  return std::clamp<std::size_t>(usable_cores() / 2, 1, 4);
}

}  // namespace

struct HttpClient::Shared {
  ClientOptions options;
  detail::ClientSettings settings;
  std::vector<std::shared_ptr<detail::TransferEngine>> engines;

  // The least busy thread; ties go to the first, so requests one after another share one
  // thread and its open connections.
  [[nodiscard]] const std::shared_ptr<detail::TransferEngine>& pick() const {
    const auto* best = &engines.front();
    for (const auto& engine : engines) {
      if (engine->load() < (*best)->load()) best = &engine;
    }
    return *best;
  }
};

HttpClient::HttpClient(const ClientOptions& options) {
  auto shared = std::make_shared<Shared>();
  shared->options = options;
  shared->settings.connect_timeout = options.connect_timeout;
  shared->settings.follow_redirects = options.follow_redirects;
  if (auto plan = plan_proxy(options.proxy)) {
    shared->settings.proxy = std::move(*plan);
  } else {
    shared->settings.proxy_error = plan.error();
    log::logger("util::http")
        .warn("Proxy settings cannot be used ({}); requests fail until they are corrected",
              plan.error());
  }
  for (std::size_t i = 0; i < engine_count(); ++i) {
    shared->engines.push_back(std::make_shared<detail::TransferEngine>());
  }
  shared_ = std::move(shared);
}

asio::awaitable<TransferResult> HttpClient::send(HttpRequest request) const {
  co_return co_await send(std::move(request), nullptr);
}

asio::awaitable<TransferResult> HttpClient::transfer(const detail::ClientSettings& settings,
                                                     HttpRequest request,
                                                     std::shared_ptr<ResponseSink> sink) const {
  auto prepared = detail::CurlTransfer::prepare(settings, std::move(request), std::move(sink));
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto initiate = [engine = shared_->pick()](auto handler,
                                             std::unique_ptr<detail::CurlTransfer> transfer) {
    const asio::execution_context& caller =
        asio::query(asio::get_associated_executor(handler), asio::execution::context);
    engine->start(std::move(transfer), std::move(handler), caller);
  };
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                          void(boost::system::error_code, TransferResult)>(
      std::move(initiate), asio::use_awaitable, std::move(*prepared));
}

asio::awaitable<TransferResult> HttpClient::send(HttpRequest request,
                                                 std::shared_ptr<ResponseSink> sink) const {
  std::shared_ptr<const Shared> shared = shared_;
  static const HostMap kNoMap;
  const HostMap& map = shared->options.host_map ? *shared->options.host_map : kNoMap;
  if (!shared->settings.follow_redirects) {
    request.url = map.apply(std::move(request.url));
    co_return co_await transfer(shared->settings, std::move(request), std::move(sink));
  }
  co_return co_await send_following_redirects(map, std::move(request), std::move(sink));
}

// Redirects are followed here, never by the transfer library: so that their targets pass
// through the host map, and so that one rule decides which headers travel to another origin
// (the library would carry a service's API key to any host a redirect names).
asio::awaitable<TransferResult> HttpClient::send_following_redirects(
    const HostMap& map, HttpRequest request, std::shared_ptr<ResponseSink> sink) const {
  if (sink) sink = std::make_shared<detail::RedirectSkippingSink>(std::move(sink));
  const std::string first_address = request.url;
  request.url = map.apply(std::move(request.url));
  const std::string first_url = request.url;
  detail::RedirectHop hop{std::move(request), first_address};
  for (int followed = 0;; ++followed) {
    HttpRequest sent = hop.request;
    TransferResult result = co_await transfer(shared_->settings, std::move(sent), sink);
    if (!result) co_return result;
    auto next = detail::next_redirect_hop(hop, first_address, result->status, result->headers, map);
    if (!next) co_return result;
    if (followed == detail::kMaxRedirects)
      co_return std::unexpected(detail::too_many_redirects(result->status, first_url));
    hop = std::move(*next);
  }
}

asio::awaitable<void> HttpClient::run_lane(std::shared_ptr<LaneFeed> feed) const {
  auto lane = std::make_unique<detail::Lane>();
  lane->settings = shared_->settings;
  lane->map = shared_->options.host_map;
  lane->feed = std::move(feed);
  auto initiate = [engine = shared_->pick()](auto handler, std::unique_ptr<detail::Lane> lane) {
    const asio::execution_context& caller =
        asio::query(asio::get_associated_executor(handler), asio::execution::context);
    engine->start_lane(std::move(lane), std::move(handler), caller);
  };
  co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                void(boost::system::error_code, TransferResult)>(
      std::move(initiate), asio::use_awaitable, std::move(lane));
}

const ClientOptions& HttpClient::options() const { return shared_->options; }

const std::optional<std::string>& HttpClient::proxy_error() const {
  return shared_->settings.proxy_error;
}

}  // namespace fernwick::net::http
