/*
 * Answers a single HTTP request on an already accepted loopback connection. serve_video_connection
 * reads the head, then answer_request checks the request line, then the Host header, and only then
 * chooses a source by path. Videos in memory and files on disk both go through plan_answer, which
 * settles status, headers and body slice together, so the announced length and the bytes sent come
 * from the same numbers. Errors while serving content travel up as error codes and are logged at
 * the top.
 */
#include "media/video_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "core/log.h"
#include "media/byte_range.h"
#include "media/media_file.h"
#include "media/request_head.h"
#include "net/loopback/loopback_connection.h"
#include "net/loopback/loopback_http.h"
#include "util/text/utf8.h"

namespace fernwick::media {
namespace {

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;
using Stream = net::loopback::LoopbackConnection;

// Each file transfer holds one buffer of this size in its coroutine, so its memory use does not
// grow with the file.
constexpr std::size_t kFileChunk = 8192;

spdlog::logger& logger() { return log::logger("util::video_server"); }

// errno must be read before another library call can change it, so this is called right at the
// failure.
ErrorCode last_system_error() { return {errno, boost::system::generic_category()}; }

std::string video_head(std::string_view status, std::string_view content_type, std::uint64_t length,
                       const std::optional<std::string>& content_range) {
  std::string head = fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: {}\r\nAccept-Ranges: bytes\r\nContent-Length: {}\r\n", status,
      content_type, length);
  if (content_range) head += fmt::format("Content-Range: {}\r\n", *content_range);
  head += "Connection: close\r\n\r\n";
  return head;
}

// The head of the answer for one range over `total` bytes, with the body slice it announces.
struct Answer {
  std::string head;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// A missing Range header and one that parse_byte_range marks Ignored end alike, in a 200 with the
// whole content.
Answer plan_answer(std::optional<std::string_view> range_value, std::uint64_t total,
                   std::string_view content_type) {
  const ByteRange range =
      range_value ? parse_byte_range(*range_value, total) : ByteRange{ByteRange::Kind::Ignored};
  switch (range.kind) {
    case ByteRange::Kind::Satisfiable: {
      // Both ends are inclusive, hence the + 1: bytes 100 to 199 of 1000 give a length of 100 and
      // "bytes 100-199/1000".
      const std::uint64_t length = range.last - range.first + 1;
      return {video_head("206 Partial Content", content_type, length,
                         fmt::format("bytes {}-{}/{}", range.first, range.last, total)),
              range.first, length};
    }
    case ByteRange::Kind::Unsatisfiable:
      return {video_head("416 Range Not Satisfiable", content_type, 0,
                         fmt::format("bytes */{}", total)),
              0, 0};
    case ByteRange::Kind::Ignored: break;
  }
  return {video_head("200 OK", content_type, total, std::nullopt), 0, total};
}

asio::awaitable<ErrorCode> write_all(Stream& stream, std::string_view bytes) {
  co_return co_await stream.write(bytes);
}

asio::awaitable<ErrorCode> serve_video_range(Stream& stream,
                                             std::optional<std::string_view> range_value,
                                             std::string_view video, bool with_body) {
  const Answer answer = plan_answer(range_value, video.size(), "video/mp4");
  if (ErrorCode ec = co_await write_all(stream, answer.head)) co_return ec;
  // HEAD stops here with the same head that GET would get, Content-Length included. A 416 stops
  // here too, as its slice is empty.
  if (!with_body || answer.length == 0) co_return ErrorCode();
  co_return co_await write_all(stream, video.substr(answer.offset, answer.length));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Sends the slice in pieces, reusing the buffer only after the previous write has finished: 20000
// bytes go out as 8192, 8192 and 3616.
asio::awaitable<ErrorCode> stream_file(Stream& stream, std::FILE* file, std::uint64_t offset,
                                       std::uint64_t length) {
  // The head is already sent at this point, so a failure can no longer become an HTTP status; it
  // only ends the body.
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) co_return last_system_error();
  std::array<char, kFileChunk> chunk;
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kFileChunk));
    const std::size_t got = std::fread(chunk.data(), 1, want, file);
    // Zero means end of file or a read error, and ferror tells them apart. A short but nonzero
    // read is sent as it is, and the loop asks for the rest.
    if (got == 0) {
      // A file that shrank since its size was read ends the body early; the close tells the
      // client that the answer is short.
      if (std::ferror(file)) co_return last_system_error();
      co_return ErrorCode();
    }
    if (ErrorCode ec = co_await write_all(stream, std::string_view(chunk.data(), got))) {
      co_return ec;
    }
    length -= got;
  }
  co_return ErrorCode();
}

asio::awaitable<ErrorCode> serve_media_file(Stream& stream, const std::filesystem::path& path,
                                            std::optional<std::string_view> range_value,
                                            bool with_body) {
  const File file(std::fopen(path.c_str(), "rb"));
  // Opening and sizing come before the head because the head needs the total; a failure in either
  // returns with nothing written. The File handle closes on every way out.
  if (!file) co_return last_system_error();
  std::error_code size_error;
  const std::uint64_t total = std::filesystem::file_size(path, size_error);
  if (size_error) co_return ErrorCode(size_error.value(), boost::system::generic_category());
  const Answer answer = plan_answer(range_value, total, mime_type_for_path(path));
  if (ErrorCode ec = co_await write_all(stream, answer.head)) co_return ec;
  if (!with_body || answer.length == 0) co_return ErrorCode();
  co_return co_await stream_file(stream, file.get(), answer.offset, answer.length);
}

// The request head; nothing when the peer closed or took too long (quietly) or when the read
// failed or the head grew past its limit (logged).
asio::awaitable<std::optional<std::string>> read_head(Stream& stream,
                                                      std::chrono::steady_clock::duration timeout) {
  using Kind = net::loopback::HeadError::Kind;
  auto head = co_await stream.read_head(timeout);
  if (head) co_return std::move(*head);
  if (head.error().kind == Kind::Failed) {
    logger().error("Video server: failed to read request: {}", head.error().error.message());
  } else if (head.error().kind == Kind::TooLong) {
    logger().error("Video server: request head exceeds {} bytes",
                   net::loopback::kLoopbackHeadLimit);
  }
  co_return std::nullopt;
}

bool host_is_listener(std::string_view head, Stream& stream) {
  ErrorCode ec;
  const auto local = stream.socket().local_endpoint(ec);
  if (ec) return false;
  const auto host = find_header_value(head, "host");
  return host && util::text::equals_ascii_ci(*host, fmt::format("127.0.0.1:{}", local.port()));
}

asio::awaitable<ErrorCode> answer_request(Stream& stream, std::string_view head,
                                          const std::filesystem::path& media_dir,
                                          const VideoSources& videos) {
  const auto line = parse_request_line(head);
  if (!line) {
    co_await stream.write_response("400 Bad Request", net::loopback::kPlainTextUtf8,
                                   "Empty request");
    co_return ErrorCode();
  }
  // This stands before the routing so that a foreign Host learns nothing about which paths or
  // files exist.
  if (!host_is_listener(head, stream)) {
    co_await stream.write_response("403 Forbidden", net::loopback::kPlainTextUtf8, "Forbidden");
    co_return ErrorCode();
  }
  const std::string_view path = path_of_target(line->target);
  // Methods other than GET and HEAD skip the routing below and end in the 404.
  const bool with_body = line->method == "GET";
  if (with_body || line->method == "HEAD") {
    const auto range = find_header_value(head, "range");
    if (path == "/video")
      co_return co_await serve_video_range(stream, range, videos.main, with_body);
    if (path == "/coop-video") {
      co_return co_await serve_video_range(stream, range, videos.coop, with_body);
    }
    constexpr std::string_view kMediaPrefix = "/media/";
    if (path.starts_with(kMediaPrefix)) {
      // "/media/a.mp4" asks for "a.mp4". A name that does not resolve falls through to the same
      // 404 as an unknown path.
      if (auto file = resolve_media_file(media_dir, path.substr(kMediaPrefix.size()))) {
        co_return co_await serve_media_file(stream, *file, range, with_body);
      }
    }
  }
  co_await stream.write_response("404 Not Found", net::loopback::kPlainTextUtf8, "Not found");
  co_return ErrorCode();
}

}  // namespace

// The folder and the views are taken by value so that the coroutine keeps its own across
// suspensions. The connection is a reference and must outlive the coroutine.
asio::awaitable<void> serve_video_connection(net::loopback::LoopbackConnection& connection,
                                             std::filesystem::path media_dir, VideoSources videos,
                                             std::chrono::steady_clock::duration head_timeout) {
  // Kept here until the answer is finished, since answer_request works on a view of this string.
  const auto head = co_await read_head(connection, head_timeout);
  if (!head) co_return;
  if (ErrorCode ec = co_await answer_request(connection, *head, media_dir, videos)) {
    logger().error("Video server: failed to write response: {}", ec.message());
  }
}

}  // namespace fernwick::media
