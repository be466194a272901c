#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_client.h"
#include "net/http/transfer.h"
#include "net/http/transfer_lane.h"

namespace fernwick::net::http {

namespace detail {
class FileSink;
}  // namespace detail

/// Most bytes of a body whose size is not published, by what the file is: a hostile or broken
/// server cannot fill the disk with an answer that never ends.
inline constexpr std::uint64_t kDocumentSizeCap = 32u << 20;  ///< version files, manifests, indexes
inline constexpr std::uint64_t kFileSizeCap = 256u << 20;     ///< libraries, assets, installers

/// Most bytes of a body whose size is published: the size and a margin of a quarter of it (at
/// least 1 MiB), so that a size published a little short still lets the digest decide.
std::uint64_t published_size_limit(std::uint64_t size);

/// One file to fetch.
struct DownloadRequest {
  std::string url;
  std::filesystem::path target;  ///< its parent folders are created when missing
  std::string expected_sha1;     ///< 40 lower-case hex digits; empty: not checked
  HeaderList headers;
  std::chrono::milliseconds timeout{0};  ///< limit of the whole transfer; zero: none
  /// Most bytes the body may bring: a longer one (or one announced longer) fails with TooLarge.
  std::uint64_t size_limit = kFileSizeCap;
  /// Nothing arriving for this long fails with Stalled; zero: never (HttpRequest::stall_limit).
  std::chrono::milliseconds stall_limit{0};
  /// Answering true fails with Abandoned (HttpRequest::abandoned).
  std::function<bool()> abandoned;
  /// Called on the transfer thread when a 2xx head arrives (for announced lengths).
  std::function<void(const ResponseHead&)> on_head;
  /// Called on the transfer thread with the length of every piece written.
  std::function<void(std::uint64_t)> on_progress;
};

/// A file that is in place under its final name.
struct DownloadResult {
  std::uint16_t status = 0;  ///< the 2xx status of the answer
  std::uint64_t size = 0;
  std::string sha1;  ///< of the bytes written, 40 lower-case hex digits
};

/// Why a download did not put the file in place.
struct DownloadFailure {
  enum class Kind : std::uint8_t {
    Setup,      ///< the folder or the temporary file could not be created; nothing was sent
    Transport,  ///< no answer: bad URL, connection, TLS, proxy
    Status,     ///< an answer outside 200-299; its body was not read
    Receive,    ///< the body broke off
    Timeout,    ///< the time limit passed
    Write,      ///< the disk refused the bytes or the final rename
    Mismatch,   ///< the bytes arrived but their SHA-1 is not the expected one
    TooLarge,   ///< the body passed the request's size limit; nothing more was written
    Stalled,    ///< nothing arrived for the request's stall limit
    Abandoned,  ///< the request's abandon check answered true
  };
  Kind kind = Kind::Transport;
  std::uint16_t status = 0;  ///< the answer's status, when one arrived
  std::string message;
  std::uint64_t received = 0;  ///< bytes written before the failure (for progress that goes back)
};

/// Streams the body of a GET to a temporary file beside the target while computing its SHA-1,
/// checks the digest when one is expected, and only then renames the file into place, all of it
/// on the client's transfer thread. After a failure (also a cancellation) nothing is left beside
/// the target, and a file that was already under the final name is left as it was. Cancelling
/// the awaiting operation throws boost::system::system_error.
boost::asio::awaitable<std::expected<DownloadResult, DownloadFailure>> download_to_file(
    const HttpClient& client, DownloadRequest request);

/// download_to_file() for a lane (transfer_lane.h): the same request, temporary file, checks and
/// outcome, without a coroutine waiting for each file.
class LaneDownload {
 public:
  explicit LaneDownload(DownloadRequest request);
  /// The GET and its sink, for the lane to send (once).
  LaneRequest take_request();
  /// The file in place, or why not, once the lane has reported how the GET ended.
  std::expected<DownloadResult, DownloadFailure> outcome(const TransferResult& result) const;

 private:
  HttpRequest get_;
  std::shared_ptr<detail::FileSink> sink_;
};

}  // namespace fernwick::net::http
