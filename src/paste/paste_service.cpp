/*
 * Turns a text into one HTTP request for a paste service and turns the service's reply back into a
 * link. plan_paste picks a table row by selector and fills a PastePlan; once the caller has sent
 * its request, paste_url_from_reply reads the reply by the protocol stored in that same plan. A
 * failed transfer goes to paste_transfer_error instead. Nothing here does network work or keeps
 * mutable state, and failures in planning or reading leave as PasteError.
 */
#include "paste/paste_service.h"

#include <array>

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "net/http/form_encoding.h"
#include "net/http/status_text.h"
#include "serde/json.h"
#include "util/text/utf8.h"

namespace fernwick::paste {
namespace {

struct ServiceEntry {
  std::string_view selector;
  PasteProtocol protocol;
  std::string_view base_url;
  std::string_view label;
};

constexpr std::array<ServiceEntry, 4> kServices = {{
    {kLogPasteService, PasteProtocol::LogPaste, "https://api.mclo.gs/", kLogPasteService},
    {kHastebinService, PasteProtocol::Hastebin, "https://hastebin.com/", "hastebin"},
    {kFileDropService, PasteProtocol::FileDrop, "https://paste.rs/", kFileDropService},
    {kFurtherPasteService, PasteProtocol::LogPaste, "https://paste.fernwick.app/", "pastebin"},
}};

// Stands outside kServices, so its empty selector is never compared. It shares protocol and
// address with the first row, but its errors begin with "pastebin" instead of "mclo.gs".
constexpr ServiceEntry kOtherService = {"", PasteProtocol::LogPaste, "https://api.mclo.gs/",
                                        "pastebin"};

// Compares selectors exactly, case included: "Hastebin" matches no row and gets kOtherService. The
// reference stays valid because both tables have static storage.
const ServiceEntry& service_for(std::string_view selector) {
  for (const ServiceEntry& entry : kServices) {
    if (entry.selector == selector) return entry;
  }
  return kOtherService;
}

[[noreturn]] void decode_failure() { throw PasteError("error decoding response body"); }

// The charset parameter of a Content-Type value, without quotes; empty when there is none.
std::string charset_of(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    // For the last parameter `end` is npos; the length is then larger than what remains and substr
    // cuts it to the end of the text. With `text/plain; charset="UTF-8"`, start is 10, the
    // parameter is ` charset="UTF-8"` and the result is utf-8.
    const std::string_view parameter = content_type.substr(start + 1, end - start - 1);
    // Moves on before the checks below, since their `continue` would otherwise look at the same
    // parameter forever.
    start = end;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (!util::text::equals_ascii_ci(
            util::text::trim_unicode_whitespace(parameter.substr(0, equals)), "charset"))
      continue;
    std::string_view value = util::text::trim_unicode_whitespace(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return util::text::ascii_lower(value);
  }
  return {};
}

// The reply as text: a byte-order mark, else the declared charset, chooses the encoding.
std::string reply_text(const net::http::HttpResponse& reply) {
  const std::string_view body = reply.body;
  // The three marks are tested before the header, so a mark wins over a declared charset. Each is
  // cut off, as it would otherwise stand in front of the URL and make it unparsable.
  if (body.starts_with("\xEF\xBB\xBF")) return util::text::utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return util::text::utf16_lossy(body.substr(2), false);
  if (body.starts_with("\xFE\xFF")) return util::text::utf16_lossy(body.substr(2), true);
  const std::string charset =
      charset_of(net::http::find_header(reply.headers, "Content-Type").value_or(""));
  if (charset == "utf-16be") return util::text::utf16_lossy(body, true);
  if (charset == "utf-16le" || charset == "utf-16") return util::text::utf16_lossy(body, false);
  // Every other charset agrees with UTF-8 on ASCII, and a URL holds nothing else.
  return util::text::utf8_lossy(body);
}

std::string file_drop_url(const net::http::HttpResponse& reply) {
  return std::string(util::text::trim_unicode_whitespace(reply_text(reply)));
}

std::string hastebin_url(const PastePlan& plan, const net::http::HttpResponse& reply) {
  serde::Value value;
  try {
    value = serde::parse_value(reply.body);
  } catch (const serde::Error&) {
    decode_failure();
  }
  // Valid JSON of another shape, such as an array or a numeric key, ends in the missing-key error;
  // only a body that does not parse is a decoding error.
  const serde::Value* key = value.is_object() ? value.find("key") : nullptr;
  if (key == nullptr || !key->is_string() || key->as_string().empty()) {
    throw PasteError("hastebin did not return a key");
  }
  return plan.base_url + key->as_string();
}

std::string log_paste_url(const PastePlan& plan, const net::http::HttpResponse& reply) {
  LogPasteResponse response;
  try {
    response = serde::from_json<LogPasteResponse>(reply.body);
  } catch (const serde::Error&) {
    decode_failure();
  }
  // Only an absent URL has to stop here, before the dereference. An empty or malformed one gets
  // the same text from the check in paste_url_from_reply.
  if (!response.url) throw PasteError(plan.label + " did not return a URL");
  return *response.url;
}

}  // namespace

PastePlan plan_paste(const PasteSettings& settings, const std::string& content,
                     std::chrono::milliseconds timeout) {
  // Trimming serves this test alone; the content is sent with its outer white space intact.
  if (util::text::trim_unicode_whitespace(content).empty()) throw PasteError("Нечего выгружать");
  const ServiceEntry& service = service_for(settings.service);
  PastePlan plan{service.protocol,
                 settings.api_url.value_or(std::string(service.base_url)),
                 std::string(service.label),
                 {}};
  plan.request.method = "POST";
  plan.request.timeout = timeout;
  switch (service.protocol) {
    case PasteProtocol::FileDrop:
      plan.request.url = plan.base_url;
      plan.request.body = net::http::RawBody{content, "text/plain"};
      break;
    case PasteProtocol::Hastebin:
      plan.request.url = plan.base_url + "documents";
      // The service takes the bare text; no content type is declared for it.
      plan.request.body = net::http::RawBody{content, ""};
      break;
    case PasteProtocol::LogPaste:
      plan.request.url = plan.base_url + "1/log";
      plan.request.body = net::http::RawBody{net::http::form_urlencode({{"content", content}}),
                                             "application/x-www-form-urlencoded"};
      break;
  }
  return plan;
}

std::string paste_url_from_reply(const PastePlan& plan, const net::http::HttpResponse& reply) {
  // The status is judged before the body is read, so an error page is reported by its status and
  // not as a decoding failure.
  if (reply.status < 200 || reply.status > 299) {
    throw PasteError(fmt::format("{} answered with status {}", plan.label,
                                 net::http::status_text(reply.status)));
  }
  std::string url;
  switch (plan.protocol) {
    case PasteProtocol::FileDrop: url = file_drop_url(reply); break;
    case PasteProtocol::Hastebin: url = hastebin_url(plan, reply); break;
    case PasteProtocol::LogPaste: url = log_paste_url(plan, reply); break;
  }
  // The one check shared by all three protocols; it also covers a Hastebin link whose base URL
  // came from the settings.
  if (!is_http_url(url)) throw PasteError(plan.label + " did not return a URL");
  return url;
}

std::string paste_transfer_error(const net::http::TransferFailure& failure, std::string_view url) {
  // The address is tested first, whatever the failure kind, which gives the same text upload_log
  // uses for an address it refuses to send to.
  if (!is_http_url(url)) return "builder error";
  switch (failure.kind) {
    case net::http::TransferFailure::Kind::Read:
    case net::http::TransferFailure::Kind::Write:
    case net::http::TransferFailure::Kind::Stalled:
    case net::http::TransferFailure::Kind::Abandoned:
      return fmt::format("request or response body error for url ({})", url);
    case net::http::TransferFailure::Kind::Timeout:
      // A nonzero status means the reply had begun when time ran out, so this counts as a body
      // error; with status 0 it is reported as a failure to send.
      if (failure.status != 0)
        return fmt::format("request or response body error for url ({})", url);
      break;
    case net::http::TransferFailure::Kind::Transport: break;
  }
  return fmt::format("error sending request for url ({})", url);
}

bool is_http_url(std::string_view text) {
  const auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return false;
  const std::string scheme = util::text::ascii_lower(parsed->scheme());
  return (scheme == "http" || scheme == "https") && parsed->has_authority() &&
         !parsed->encoded_host().empty();
}

}  // namespace fernwick::paste
