#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include <boost/asio/awaitable.hpp>

namespace fernwick::net::loopback {
class LoopbackConnection;
}

namespace fernwick::media {

/// The two compiled-in page videos; they live as long as the process.
struct VideoSources {
  std::string_view main;
  std::string_view coop;
};

/// How long a client may take to send its whole request head before the connection is dropped,
/// so that idle or trickling connections do not pile up.
inline constexpr std::chrono::seconds kHeadTimeout{10};

/// Answers the one request of an accepted connection: "/video" and "/coop-video" from memory,
/// "/media/<name>" from the media folder, GET and HEAD with a single byte range; the listener
/// then closes it.
/// The Host header must name this listener (127.0.0.1 and its port), so that a web page reached
/// through a name that resolves to the loopback address cannot read the user's files.
boost::asio::awaitable<void> serve_video_connection(
    net::loopback::LoopbackConnection& connection, std::filesystem::path media_dir,
    VideoSources videos, std::chrono::steady_clock::duration head_timeout = kHeadTimeout);

}  // namespace fernwick::media
