#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/error.h"
#include "net/http/transfer.h"
#include "serde/record.h"

namespace fernwick::paste {

/// Why a log could not be published; the text is what the page shows.
class PasteError : public Error {
 public:
  using Error::Error;
};

/// The selector of the default log-paste service (also the start of its missing-URL text).
inline constexpr std::string_view kLogPasteService = "mclo.gs";
/// The selector of the hastebin-style service.
inline constexpr std::string_view kHastebinService = "hastebin";
/// The selector of the file-drop service that takes the plain text and answers the URL.
inline constexpr std::string_view kFileDropService = "paste.rs";
/// The selector of the further service that speaks the log-paste protocol.
inline constexpr std::string_view kFurtherPasteService = "paste.fernwick.app";

/// The network settings that choose the service.
struct PasteSettings {
  std::string service{kLogPasteService};
  /// Replaces the service's base URL, used exactly as stored.
  std::optional<std::string> api_url;
};

/// How a service takes the text and answers.
enum class PasteProtocol : std::uint8_t { LogPaste, Hastebin, FileDrop };

/// The one request of an upload and how to read its answer.
struct PastePlan {
  PasteProtocol protocol = PasteProtocol::LogPaste;
  std::string base_url;
  /// The service's name in error texts: "{label} did not return a URL".
  std::string label;
  net::http::HttpRequest request;
};

/// The reply of the log-paste protocol.
struct LogPasteResponse {
  std::optional<std::string> url;
};

/// The request for `content` by the selected service (unknown selectors use the log-paste
/// protocol against the default service). Refuses text that is empty or only white space with
/// "Нечего выгружать".
PastePlan plan_paste(const PasteSettings& settings, const std::string& content,
                     std::chrono::milliseconds timeout);

/// The URL from the service's answer. Only a 2xx answer naming a non-empty http(s) URL is a
/// link; anything else is a PasteError, so an error page is never handed out as the log's link.
std::string paste_url_from_reply(const PastePlan& plan, const net::http::HttpResponse& reply);

/// The text of a request that got no answer: "error sending request for url (...)" and kin.
std::string paste_transfer_error(const net::http::TransferFailure& failure, std::string_view url);

/// Whether the text is an absolute http or https URL with a host.
bool is_http_url(std::string_view text);

}  // namespace fernwick::paste

template <>
struct fernwick::serde::Record<fernwick::paste::LogPasteResponse> {
  static constexpr std::string_view name = "LogPasteResponse";
  static constexpr auto fields = std::tuple{field("url", &fernwick::paste::LogPasteResponse::url)};
};
