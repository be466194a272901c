#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/error.h"
#include "media/video_connection.h"

namespace fernwick::media {

/// Raised when an address on the video server is asked for but the server could not start.
class VideoServerError : public Error {
 public:
  using Error::Error;
};

/// What one video server serves and where it listens.
struct VideoServerOptions {
  /// The loopback address with a port chosen by the system; tests may pick another address.
  boost::asio::ip::tcp::endpoint bind_to{boost::asio::ip::make_address_v4("127.0.0.1"), 0};
  /// Computed afresh for every connection, so a changed data folder is followed.
  std::function<std::filesystem::path()> media_dir;
  VideoSources videos;
  std::chrono::steady_clock::duration head_timeout = kHeadTimeout;
};

/// Binds the listener and starts its accept loop on `executor`, one task per connection.
/// Answers the port, or nothing after logging why the listener could not be prepared.
std::optional<std::uint16_t> start_video_server(const boost::asio::any_io_executor& executor,
                                                VideoServerOptions options);

/// A port decided exactly once: the first caller runs `start`, callers arriving meanwhile wait
/// for its outcome, and a failed start is never retried.
class VideoServerPort {
 public:
  std::optional<std::uint16_t> get_or_start(
      const std::function<std::optional<std::uint16_t>()>& start);

 private:
  std::once_flag once_;
  std::optional<std::uint16_t> port_;
};

/// The process-wide port of the video server (`VIDEO_SERVER_PORT`). The first use starts the
/// server on `executor` with the compiled-in videos and the media folder of the data directory.
std::optional<std::uint16_t> video_server_port(const boost::asio::any_io_executor& executor);

/// "http://127.0.0.1:{port}{path}", or VideoServerError("video server failed to start").
std::string video_url(std::optional<std::uint16_t> port, std::string_view path);

}  // namespace fernwick::media
