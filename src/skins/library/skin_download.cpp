#include "skins/library/skin_download.h"

#include <memory>

#include <fmt/format.h>

#include "net/http/shared_client.h"
#include "net/http/status_text.h"
#include "net/http/timeout.h"
#include "skins/library/library_error.h"

namespace fernwick::skins::library {
namespace {

using net::http::ResponseHead;
using net::http::TransferFailure;

// Keeps the body of a 2xx answer up to the limit; stops at the head of any other answer, whose
// body is never read, and of an answer announced longer than the limit.
class SkinBodySink final : public net::http::ResponseSink {
 public:
  bool on_head(const ResponseHead& head) override {
    status = head.status;
    if (status < 200 || status > 299) return false;
    too_large = head.content_length && *head.content_length > kSkinDownloadLimit;
    return !too_large;
  }

  std::optional<TransferFailure> on_body(std::string_view bytes) override {
    if (body.size() + bytes.size() > kSkinDownloadLimit) {
      too_large = true;
      return TransferFailure{.kind = TransferFailure::Kind::Read, .message = "skin too large"};
    }
    body.append(bytes);
    return std::nullopt;
  }

  std::uint16_t status = 0;
  bool too_large = false;
  std::string body;
};

}  // namespace

boost::asio::awaitable<std::string> download_skin(std::string url) {
  net::http::HttpRequest request;
  request.url = std::move(url);
  request.timeout = net::http::request_transfer_limit();
  auto sink = std::make_shared<SkinBodySink>();
  const auto result = co_await net::http::http_client().send(std::move(request), sink);
  if (sink->too_large) throw LibraryError("skins.error.tooLarge");
  if (!result) throw LibraryError(result.error().message);
  if (result->status < 200 || result->status > 299) {
    throw LibraryError(fmt::format("HTTP {}", net::http::status_text(result->status)));
  }
  co_return std::move(sink->body);
}

}  // namespace fernwick::skins::library
