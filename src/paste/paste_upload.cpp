/*
 * Runs one upload from start to end: plan the request, refuse an unusable address, send, then read
 * the link from the reply.
 */
#include "paste/paste_upload.h"

#include <utility>

#include "net/http/shared_client.h"

namespace fernwick::paste {

boost::asio::awaitable<std::string> upload_log(PasteSettings settings, std::string content,
                                               std::chrono::milliseconds timeout) {
  PastePlan plan = plan_paste(settings, content, timeout);
  // Copied because the request, URL included, is moved into send() while the error text still
  // needs the address. The plan's other fields stay usable for reading the reply.
  const std::string url = plan.request.url;
  if (!is_http_url(url)) throw PasteError("builder error");
  const net::http::TransferResult result =
      co_await net::http::http_client().send(std::move(plan.request));
  if (!result) throw PasteError(paste_transfer_error(result.error(), url));
  co_return paste_url_from_reply(plan, *result);
}

}  // namespace fernwick::paste
