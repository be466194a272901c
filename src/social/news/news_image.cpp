/*
 * Fetches a news picture through a disk cache keyed by its URL. news_image checks the scheme,
 * tries the cache file, and otherwise downloads into a CappedPicture and stores the result. File
 * work runs through run_blocking, away from the coroutine itself. Download problems surface as
 * SocialError, while a cache miss or a failed write does not stop the picture.
 */
#include "social/news/news_image.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "net/http/status_text.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "social/social_error.h"
#include "util/text/utf8.h"

namespace fernwick::social::news {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using net::http::TransferFailure;

// The news image belongs to the launcher's main module, which logs under the bare target.
auto& image_log() { return log::logger(""); }

// Keeps the body of a 2xx answer in memory up to the picture limit; skips the body of any
// other answer.
class CappedPicture final : public net::http::ResponseSink {
 public:
  bool on_head(const net::http::ResponseHead& head) override {
    // Declining the body of an error answer leaves too_large_ false, so download reports the
    // status instead of a size.
    if (head.status < 200 || head.status > 299) return false;
    // A declared length above the limit ends the matter early. The header may be absent, so
    // on_body counts the bytes as well.
    if (head.content_length && *head.content_length > kNewsImageLimit) {
      too_large_ = true;
      return false;
    }
    return true;
  }

  std::optional<TransferFailure> on_body(std::string_view bytes) override {
    // Tested before appending, so body_ never grows past the limit. Exactly the limit is allowed:
    // with 10485700 bytes held, 60 more fit and 61 fail.
    if (body_.size() + bytes.size() > kNewsImageLimit) {
      too_large_ = true;
      return TransferFailure{.kind = TransferFailure::Kind::Read, .message = too_large_text()};
    }
    body_.append(bytes);
    return std::nullopt;
  }

  [[nodiscard]] bool too_large() const { return too_large_; }
  // Moves the buffer out, so call it once, after the transfer has ended.
  std::string take_body() { return std::move(body_); }

  static std::string too_large_text() {
    // Shifting by 20 bits turns bytes into MiB: 10485760 becomes 10.
    return fmt::format("The picture is larger than {} MiB", kNewsImageLimit >> 20);
  }

 private:
  std::string body_;
  bool too_large_ = false;
};

bool http_url(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  const std::string scheme = util::text::ascii_lower(url.substr(0, colon));
  return scheme == "http" || scheme == "https";
}

// Holds the path by reference across the suspension, so the caller must keep it alive until the
// await ends.
asio::awaitable<std::optional<std::string>> cached(const fs::path& file) {
  co_return co_await run_blocking("get_news_image", [&file]() -> std::optional<std::string> {
    auto bytes = platform::read_file_bytes(file);
    // An unreadable file counts as a miss, just like an absent one, and leads to a download.
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
  });
}

asio::awaitable<void> store(const fs::path& file, const std::string& bytes) {
  co_await run_blocking("get_news_image", [&file, &bytes] {
    // Caught inside the blocking task, so a full disk or a denied write ends in a warning and the
    // downloaded bytes are still returned.
    try {
      fs::create_directories(file.parent_path());
      platform::atomic_write_file(file, bytes, platform::kDefaultFileMode,
                                  platform::LinkedTarget::kReplaceLink);
    } catch (const std::exception& failure) {
      image_log().warn("news image not cached: {}", failure.what());
    }
  });
}

asio::awaitable<std::string> download(const NewsImageSource& source, std::string url) {
  // Shared ownership lets the client hold the sink during the transfer while this coroutine reads
  // it afterwards.
  auto sink = std::make_shared<CappedPicture>();
  net::http::HttpRequest request{.url = std::move(url), .timeout = source.time_limit};
  const net::http::TransferResult result = co_await source.client.send(std::move(request), sink);
  if (!result) throw SocialError(result.error().message);
  if (result->status < 200 || result->status > 299)
    throw SocialError("HTTP " + net::http::status_text(result->status));
  // Needed for an excessive declared length: on_head then skips the body without reporting a
  // failure, and a 200 answer would otherwise yield an empty picture.
  if (sink->too_large()) throw SocialError(CappedPicture::too_large_text());
  co_return sink->take_body();
}

}  // namespace

std::string news_image_file_name(std::string_view url) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : url) {
    // The cast keeps bytes from 0x80 up in the range 128 to 255; a negative char would be
    // sign-extended and change the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    // Unsigned overflow wraps modulo 2^64, which the hash relies on.
    hash *= 0x100000001b3ULL;
  }
  return fmt::format("{:016x}", hash);
}

asio::awaitable<std::string> news_image(const NewsImageSource& source, std::string url) {
  if (!http_url(url)) throw SocialError("Only http and https pictures can be fetched");
  std::optional<fs::path> file;
  // The name must be taken before url is moved into the download below.
  if (source.cache_dir) file = *source.cache_dir / news_image_file_name(url);
  if (file) {
    if (auto bytes = co_await cached(*file)) co_return std::move(*bytes);
  }
  std::string bytes = co_await download(source, std::move(url));
  if (file) co_await store(*file, bytes);
  co_return bytes;
}

}  // namespace fernwick::social::news
