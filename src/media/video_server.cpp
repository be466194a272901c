#include "media/video_server.h"

#include <memory>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "net/loopback/accept_failures.h"
#include "util/file/data_dirs.h"
#include "media/animations.h"

namespace fernwick::media {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

spdlog::logger& logger() { return log::logger(""); }

asio::awaitable<void> run_video_server(tcp::acceptor acceptor,
                                       std::shared_ptr<const VideoServerOptions> options) {
  net::loopback::AcceptFailures failures;
  asio::steady_timer pause(acceptor.get_executor());
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      const auto decision = failures.on_failure(ec);
      if (decision.log_with_suppressed) {
        logger().error("Video server error: {} ({} more since the last report)", ec.message(),
                       *decision.log_with_suppressed);
      }
      if (decision.wait.count() > 0) {
        pause.expires_after(decision.wait);
        co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      }
      continue;
    }
    failures.on_success();
    spawn_logged(acceptor.get_executor(), "video server connection",
                 serve_video_connection(std::move(socket), options->media_dir(), options->videos,
                                        options->head_timeout));
  }
}

std::optional<tcp::acceptor> bind_listener(const asio::any_io_executor& executor,
                                           const tcp::endpoint& endpoint) {
  tcp::acceptor acceptor(executor);
  boost::system::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (ec) {
    logger().error("Failed to bind video server to {}:{}: {}", endpoint.address().to_string(),
                   endpoint.port(), ec.message());
    return std::nullopt;
  }
  acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    logger().error("Failed to prepare video server listener: {}", ec.message());
    return std::nullopt;
  }
  return acceptor;
}

}  // namespace

std::optional<std::uint16_t> start_video_server(const asio::any_io_executor& executor,
                                                VideoServerOptions options) {
  auto acceptor = bind_listener(executor, options.bind_to);
  if (!acceptor) return std::nullopt;
  boost::system::error_code ec;
  const tcp::endpoint local = acceptor->local_endpoint(ec);
  if (ec) {
    logger().error("Failed to read video server local address: {}", ec.message());
    return std::nullopt;
  }
  auto shared = std::make_shared<const VideoServerOptions>(std::move(options));
  spawn_logged(executor, "video server", run_video_server(std::move(*acceptor), shared));
  return local.port();
}

std::optional<std::uint16_t> VideoServerPort::get_or_start(
    const std::function<std::optional<std::uint16_t>()>& start) {
  std::call_once(once_, [&] { port_ = start(); });
  return port_;
}

std::optional<std::uint16_t> video_server_port(const asio::any_io_executor& executor) {
  static VideoServerPort VIDEO_SERVER_PORT;
  return VIDEO_SERVER_PORT.get_or_start([&] {
    VideoServerOptions options;
    options.media_dir = [] { return util::file::main_media_dir(); };
    options.videos = {main_animation(), coop_animation()};
    return start_video_server(executor, std::move(options));
  });
}

std::string video_url(std::optional<std::uint16_t> port, std::string_view path) {
  if (!port) throw VideoServerError("video server failed to start");
  return fmt::format("http://127.0.0.1:{}{}", *port, path);
}

}  // namespace fernwick::media
