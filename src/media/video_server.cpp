/*
 * Starts the loopback listener and hands each connection to serve_video_connection. The
 * process-wide port is settled on first use through VideoServerPort, and video_url turns that port
 * into an address.
 */
#include "media/video_server.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "media/animations.h"
#include "net/loopback/loopback_listener.h"
#include "util/file/data_dirs.h"

namespace fernwick::media {
namespace {

namespace asio = boost::asio;

}  // namespace

std::optional<std::uint16_t> start_video_server(const asio::any_io_executor& executor,
                                                VideoServerOptions options) {
  // The handler outlives this call and runs once per connection, so it shares ownership of one
  // constant set of options.
  auto shared = std::make_shared<const VideoServerOptions>(std::move(options));
  const auto listener = net::loopback::start_loopback_listener(
      executor, {"video server", shared->bind_to},
      [shared](net::loopback::LoopbackConnection& connection) {
        return serve_video_connection(connection, shared->media_dir(), shared->videos,
                                      shared->head_timeout);
      });
  if (!listener) return std::nullopt;
  return listener->port();
}

std::optional<std::uint16_t> VideoServerPort::get_or_start(
    const std::function<std::optional<std::uint16_t>()>& start) {
  // A start that returns nothing still counts as done. call_once orders the write before each
  // return, so port_ needs no lock.
  std::call_once(once_, [&] { port_ = start(); });
  return port_;
}

std::optional<std::uint16_t> video_server_port(const asio::any_io_executor& executor) {
  static VideoServerPort VIDEO_SERVER_PORT;
  // Only the first caller's executor is used.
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
