/*
 * Carries one HTTP request on one libcurl easy handle, from checking and configuring it to turning
 * the library's end code into a response or a failure. A new handle and a reused one pass through
 * the same check and configuration. libcurl then feeds header lines and body pieces to two static
 * callbacks, which fill the head and pass the body to the sink or, without one, to memory. A
 * callback can only abort with a generic error, so it leaves the real reason in members that
 * finish() reads before the library's code. start() must come before watch(), because it sets the
 * time that stalls are measured from.
 */
#include "net/http/curl_transfer.h"

#include <algorithm>
#include <charconv>

#include <curl/curl.h>
#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "core/log.h"
#include "net/http/body_limit.h"
#include "util/text/utf8.h"

namespace fernwick::net::http::detail {
namespace {

// Matches the 128 KiB that body_pipeline.cpp reserves on top of a full slot. A larger piece could
// outgrow the reserved slot buffer and force a reallocation.
constexpr long kBufferSize = 128 * 1024;

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  // The emptiness test is needed because all_of accepts an empty range.
  return !text.empty() && std::ranges::all_of(text, is_token_char);
}

bool is_field_value(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set. CR or LF would start a new header line,
  // and NUL would cut the value short once it is passed as a C string.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

spdlog::logger& logger() { return log::logger("util::http"); }

// A request that cannot be built for a reason of the launcher's own settings or files: its
// text says what to correct.
TransferFailure refused(std::string message) {
  return {
      .kind = TransferFailure::Kind::Transport, .message = std::move(message), .never_sent = true};
}

// A request that cannot be built as the caller wrote it: "builder error", the reason in the log.
TransferFailure unbuildable(std::string detail) {
  logger().debug("builder error: {}", detail);
  return {.kind = TransferFailure::Kind::Transport,
          .message = "builder error",
          .detail = std::move(detail),
          .never_sent = true};
}

std::optional<TransferFailure> check_url(std::string_view url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed)
    return unbuildable(fmt::format("invalid URL `{}`: {}", url, parsed.error().message()));
  // Schemes are case-insensitive, so `HTTP` is lowered before the comparison, while the message
  // below shows it as written.
  auto scheme = util::text::ascii_lower(parsed->scheme());
  if (scheme != "http" && scheme != "https") {
    return unbuildable(
        fmt::format("invalid URL `{}`: unsupported scheme `{}`", url, parsed->scheme()));
  }
  // An absolute URI may lack a host, as `http:/path` does, so parsing alone does not rule this
  // out.
  if (parsed->encoded_host().empty())
    return unbuildable(fmt::format("invalid URL `{}`: no host", url));
  return std::nullopt;
}

// Answers nothing when the length is unknown, which is different from 0. Transfer-Encoding
// overrides Content-Length, and the whole value must be digits that fit 64 bits: "12" gives 12,
// while "12, 12" gives nothing.
std::optional<std::uint64_t> announced_length(const HeaderList& headers) {
  if (find_header(headers, "Transfer-Encoding")) return std::nullopt;
  auto value = find_header(headers, "Content-Length");
  if (!value) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return length;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The line ending goes too, so the line that closes a head becomes empty, which is how
  // header_callback finds the end.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Resolution, connection and TLS handshake failures: the request itself never left.
bool failed_before_sending(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST ||
         code == CURLE_COULDNT_CONNECT || code == CURLE_SSL_CONNECT_ERROR;
}

}  // namespace

std::optional<TransferFailure> CurlTransfer::check(const ClientSettings& settings,
                                                   const HttpRequest& request) {
  if (settings.proxy_error) return refused("invalid proxy settings: " + *settings.proxy_error);
  if (auto bad = check_url(request.url)) return bad;
  if (!is_token(request.method))
    return unbuildable(fmt::format("invalid method `{}`", request.method));
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name) || !is_field_value(value)) {
      return unbuildable(fmt::format("invalid header `{}`", name));
    }
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<CurlTransfer>, TransferFailure> CurlTransfer::prepare(
    const ClientSettings& settings, HttpRequest request, std::shared_ptr<ResponseSink> sink) {
  if (auto bad = check(settings, request)) return std::unexpected(std::move(*bad));
  // Owned from the start, so that each failure return below frees the handle and whatever
  // configure() had attached.
  std::unique_ptr<CurlTransfer> transfer(new CurlTransfer());
  transfer->sink_ = std::move(sink);
  transfer->easy_ = curl_easy_init();
  if (!transfer->easy_) return std::unexpected(unbuildable("out of memory"));
  if (auto failure = transfer->configure(settings, request)) return std::unexpected(*failure);
  return transfer;
}

// Expects a handle that is new or just reset: options not set here, such as a proxy or a custom
// method, must be at their defaults.
std::optional<TransferFailure> CurlTransfer::configure(const ClientSettings& settings,
                                                       HttpRequest& request) {
  CURL* easy = easy_;
  timeout_ = request.timeout;
  // Applies only to bodies collected in memory. The same cap is used in is_body_over_limit(),
  // which needs it to rebuild the identical message.
  body_limit_ = std::min(request.body_limit, kMemoryBodyLimit);
  connect_timeout_ = settings.connect_timeout;
  stall_limit_ = request.stall_limit;
  abandoned_ = std::move(request.abandoned);
  url_ = request.url;
  // libcurl writes into this buffer during the transfer and keeps only its address, so it must
  // hold CURL_ERROR_SIZE bytes and not be reallocated. The zeros let finish() see whether any text
  // was written.
  error_.assign(CURL_ERROR_SIZE, '\0');
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_.data());
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this libcurl may use signals for time-outs, which act on the whole process while other
  // threads run.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Redirects are the client's (http_client.cpp), never the library's.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Only an https connection can turn out to carry HTTP/2 (plain http stays HTTP/1.1 here):
  // waiting for one to multiplex on a plain connection would hold a transfer until the request
  // already on that connection has been answered.
  const bool may_multiplex = request.url.size() >= 6 && (request.url.compare(0, 6, "https:") == 0 ||
                                                         request.url.compare(0, 6, "HTTPS:") == 0);
  curl_easy_setopt(easy, CURLOPT_PIPEWAIT, may_multiplex ? 1L : 0L);
  // On a kept connection that the server has just closed, libcurl may send the request again by
  // itself. A fresh connection avoids that repeat for requests that must not run twice;
  // request.idempotent overrides what the method suggests.
  if (!request.idempotent.value_or(is_idempotent_method(request.method))) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
  // Otherwise a proxy's 200 answer to CONNECT would reach header_callback and be taken for the
  // final head, and the server's real head would then be skipped as trailers.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::header_callback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::write_callback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  if (settings.proxy) {
    curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy->url.c_str());
    // libcurl copies string options, so this temporary may end with the statement.
    // CURLOPT_POSTFIELDS in set_body() is the exception.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, std::string(kNoProxyHosts).c_str());
    if (settings.proxy->login) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, settings.proxy->login->c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, settings.proxy->password.value_or("").c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
  }
  return set_body(request);
}

std::optional<TransferFailure> CurlTransfer::set_body(HttpRequest& request) {
  CURL* easy = easy_;
  const std::string& method = request.method;
  // Kept in the member at once, so that the destructor frees it on every way out.
  auto add = [this](const std::string& line) {
    header_list_ = curl_slist_append(static_cast<curl_slist*>(header_list_), line.c_str());
  };
  // libcurl reads "Name:" as an order to drop the header and "Name;" as a header with an empty
  // value, so an empty value needs the semicolon.
  for (const auto& [name, value] : request.headers)
    add(value.empty() ? name + ";" : name + ": " + value);
  std::optional<std::string> content_type;
  if (auto* raw = std::get_if<RawBody>(&request.body)) {
    // CURLOPT_POSTFIELDS keeps the pointer without copying, so the bytes must live in the member
    // until the transfer ends. The explicit size lets them contain NUL.
    body_ = std::move(raw->bytes);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.data());
    content_type = raw->content_type;
  } else if (auto* form = std::get_if<MultipartForm>(&request.body)) {
    if (auto failure = attach_multipart(*form)) return failure;
  } else if (method == "POST") {
    // A POST without a body still has to announce length 0. The empty content type then removes
    // the form type libcurl would add.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    content_type = "";
  }
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    // Naming HEAD through CURLOPT_CUSTOMREQUEST would change only the word sent, and libcurl would
    // wait for a body that does not come.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != "POST") {
    // Replaces only the method word: a PUT with a raw body is still sent by the POST mechanism set
    // up above.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // An empty value removes the header the library would add on its own.
  if (content_type) add("Content-Type: " + *content_type);
  // Stops libcurl from announcing `Expect: 100-continue` for larger bodies and waiting for the
  // server's go-ahead.
  add("Expect:");
  // The list is not copied, so it stays in header_list_ until reuse() or the destructor frees it.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list_);
  return std::nullopt;
}

std::optional<TransferFailure> CurlTransfer::attach_multipart(const MultipartForm& form) {
  curl_mime* mime = curl_mime_init(easy_);
  // Stored before the parts are added, so that the early return for an unreadable file leaves it
  // to be freed.
  mime_ = mime;
  for (const auto& part : form.parts) {
    curl_mimepart* field = curl_mime_addpart(mime);
    curl_mime_name(field, part.name.c_str());
    if (part.file) {
      if (curl_mime_filedata(field, part.file->c_str()) != CURLE_OK) {
        return refused(fmt::format("cannot read `{}` for the form", part.file->string()));
      }
    } else {
      curl_mime_data(field, part.data.data(), part.data.size());
    }
    // Must follow curl_mime_filedata, which sets the file's own base name as the remote name; this
    // call replaces it.
    if (part.filename) curl_mime_filename(field, part.filename->c_str());
    if (part.content_type) curl_mime_type(field, part.content_type->c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime);
  return std::nullopt;
}

std::optional<TransferFailure> CurlTransfer::reuse(const ClientSettings& settings,
                                                   HttpRequest request,
                                                   std::shared_ptr<ResponseSink> sink) {
  // Checked before anything is reset, so a refused request leaves the handle and members as they
  // were.
  if (auto bad = check(settings, request)) return bad;
  // Keeps the handle's live connections and caches but drops its options, and with them the
  // pointers to the form and header list freed next.
  curl_easy_reset(easy_);
  if (mime_) curl_mime_free(static_cast<curl_mime*>(std::exchange(mime_, nullptr)));
  if (header_list_) curl_slist_free_all(static_cast<curl_slist*>(std::exchange(header_list_, nullptr)));
  body_.clear();
  head_ = ResponseHead{};
  // Left at true, this would make header_callback skip the whole new head as trailers.
  head_done_ = false;
  stopped_at_head_ = false;
  paused_ = false;
  sink_failure_.reset();
  memory_.clear();
  sink_ = std::move(sink);
  return configure(settings, request);
}

CurlTransfer::~CurlTransfer() {
  // The handle goes first, since it still points at the form and header list.
  if (easy_) curl_easy_cleanup(easy_);
  if (mime_) curl_mime_free(static_cast<curl_mime*>(mime_));
  if (header_list_) curl_slist_free_all(static_cast<curl_slist*>(header_list_));
}

std::optional<TransferFailure> CurlTransfer::start(std::chrono::steady_clock::time_point now) {
  // Stall time counts from here; a reused transfer would otherwise start with the last arrival of
  // its previous request.
  last_arrival_ = now;
  if (!sink_) return std::nullopt;
  auto refused = sink_->on_start();
  if (refused) refused->never_sent = true;
  return refused;
}

void CurlTransfer::set_resume(std::function<void()> resume) {
  // Without a sink there is nothing to resume, since write_callback pauses only for a sink.
  if (sink_) sink_->on_resumable(std::move(resume));
}

void CurlTransfer::end(bool complete) {
  if (sink_) sink_->on_end(complete);
}

std::chrono::milliseconds CurlTransfer::watch_interval() const {
  constexpr std::chrono::milliseconds kLongest{100};
  if (stall_limit_.count() <= 0) return kLongest;
  // A quarter of the stall limit, kept between 5 and 100 ms: 200 ms gives 50, 10 ms gives 5, and
  // 30 s gives 100. With no limit the longest interval still applies, because `abandoned_` has to
  // be polled.
  return std::clamp(stall_limit_ / 4, std::chrono::milliseconds(5), kLongest);
}

std::optional<TransferFailure> CurlTransfer::watch(
    std::chrono::steady_clock::time_point now) const {
  if (abandoned_ && abandoned_()) {
    return TransferFailure{.kind = TransferFailure::Kind::Abandoned,
                           .status = head_done_ ? head_.status : std::uint16_t{0},
                           .message = "abandoned"};
  }
  // Silence during a pause is caused by the sink, not by the server, so it does not count as a
  // stall.
  if (stall_limit_.count() > 0 && !paused_ && now - last_arrival_ >= stall_limit_) {
    return TransferFailure{.kind = TransferFailure::Kind::Stalled,
                           .status = head_done_ ? head_.status : std::uint16_t{0},
                           .message = fmt::format("no data for {} ms", stall_limit_.count())};
  }
  return std::nullopt;
}

std::size_t CurlTransfer::header_callback(char* data, std::size_t size, std::size_t count,
                                          void* self_ptr) {
  auto* self = static_cast<CurlTransfer*>(self_ptr);
  const std::size_t n = size * count;
  if (self->stall_limit_.count() > 0) self->last_arrival_ = std::chrono::steady_clock::now();
  if (self->head_done_) return n;  // trailers of a chunked body
  std::string_view line(data, n);
  // Each status line starts the head afresh, so headers of an interim answer do not mix with the
  // final ones. For "HTTP/1.1 200 OK" the number is read from after the first space; if none can
  // be read, the status stays 0.
  if (line.starts_with("HTTP/")) {
    self->head_ = ResponseHead{};
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      std::from_chars(line.data() + space + 1, line.data() + line.size(), self->head_.status);
    }
    return n;
  }
  line = trim_blanks(line);
  // Any return other than `n` makes libcurl abort with a write error; finish() finds the real
  // outcome in stopped_at_head_ or sink_failure_.
  if (line.empty()) return self->end_of_head(false) ? n : 0;
  // Splits at the first colon only, so "a: b:c" gives the value "b:c". Lines without a colon are
  // ignored.
  if (auto colon = line.find(':'); colon != std::string_view::npos) {
    self->head_.headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                                     std::string(trim_blanks(line.substr(colon + 1))));
  }
  return n;
}

// Called at the blank line after each head. Interim (1xx) heads are skipped; the final head
// goes to the sink. False aborts the transfer.
bool CurlTransfer::end_of_head(bool final_for_sure) {
  const std::uint16_t status = head_.status;
  if (!final_for_sure) {
    if (status < 200) return true;
  }
  head_done_ = true;
  head_.content_length = announced_length(head_.headers);
  if (!sink_) {
    // Refuses an oversized body by its announced length, before any of it arrives. The reservation
    // below comes after this test and so stays within the limit.
    if (head_.content_length && *head_.content_length > body_limit_) {
      sink_failure_ = over_limit();
      return false;
    }
    if (head_.content_length) memory_.reserve(*head_.content_length);
    return true;
  }
  // A sink that declines the body ends the transfer on purpose, and finish() answers such an end
  // as a normal response.
  if (!sink_->on_head(head_)) {
    stopped_at_head_ = true;
    return false;
  }
  return true;
}

std::size_t CurlTransfer::write_callback(char* data, std::size_t size, std::size_t count,
                                         void* self_ptr) {
  auto* self = static_cast<CurlTransfer*>(self_ptr);
  const std::size_t n = size * count;
  if (self->stall_limit_.count() > 0) self->last_arrival_ = std::chrono::steady_clock::now();
  // Body bytes prove that the last head was final, even if its status was below 200 or unreadable
  // and end_of_head() had passed over it.
  if (!self->head_done_ && !self->end_of_head(true)) return 0;
  // Asked before any byte is taken, because libcurl delivers the same piece again after a pause;
  // taking part of it first would duplicate data.
  if (self->sink_ && !self->sink_->ready_for_body()) {
    self->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (auto failure = self->take_body({data, n})) {
    self->sink_failure_ = std::move(failure);
    return 0;
  }
  return n;
}

std::optional<TransferFailure> CurlTransfer::take_body(std::string_view bytes) {
  if (sink_) return sink_->on_body(bytes);
  // Catches bodies that announced no length. Reaching the limit exactly is allowed: with a limit
  // of 10 and 6 bytes held, 4 more fit and 5 fail.
  if (memory_.size() + bytes.size() > body_limit_) return over_limit();
  memory_.append(bytes);
  return std::nullopt;
}

TransferFailure CurlTransfer::over_limit() const { return body_over_limit(body_limit_); }

// Whether the library's time-out was the request's own limit rather than the connect time-out.
// The library reports both alike; the one that fires first is the shorter, and when the request
// may take longer than a connection, the time spent tells them apart.
bool CurlTransfer::ran_out_of_time() const {
  if (timeout_.count() <= 0) return false;
  if (timeout_ <= connect_timeout_) return true;
  curl_off_t total_us = 0;
  curl_easy_getinfo(easy_, CURLINFO_TOTAL_TIME_T, &total_us);
  // With a 30 s connect limit and a 300 s request limit the midpoint is 165 s: a time-out after
  // about 30 s is the connection's, one after about 300 s the request's.
  const auto midway =
      std::chrono::microseconds(connect_timeout_ + (timeout_ - connect_timeout_) / 2);
  return total_us >= midway.count();
}

// Moves the headers, body and sink failure out of the transfer, so it is meant to be called once
// per request.
TransferResult CurlTransfer::finish(int code_value) {
  const auto code = static_cast<CURLcode>(code_value);
  if (code == CURLE_OK || stopped_at_head_) {
    // The transfer succeeded without a head recognised as final, so the status comes from the
    // library instead.
    if (!head_done_) {
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      head_.status = static_cast<std::uint16_t>(status);
    }
    return HttpResponse{
        .status = head_.status, .headers = std::move(head_.headers), .body = std::move(memory_)};
  }
  // Comes before the library's code, which would report only a failed write.
  if (sink_failure_) {
    TransferFailure failure = std::move(*sink_failure_);
    failure.status = head_.status;
    return std::unexpected(std::move(failure));
  }
  TransferFailure failure;
  failure.detail =
      error_.c_str()[0] != '\0' ? std::string(error_.c_str()) : curl_easy_strerror(code);
  failure.status = head_done_ ? head_.status : 0;
  curl_off_t connect_us = 0;
  curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connect_us);
  // A connect time-out goes to the other branch and becomes Transport, as no head has arrived by
  // then.
  if (code == CURLE_OPERATION_TIMEDOUT && ran_out_of_time()) {
    failure.kind = TransferFailure::Kind::Timeout;
  } else {
    failure.kind = head_done_ ? TransferFailure::Kind::Read : TransferFailure::Kind::Transport;
  }
  // A time-out counts as never sent only when no connect time was recorded; once connected, the
  // request may have reached the server.
  failure.never_sent =
      failed_before_sending(code) || (code == CURLE_OPERATION_TIMEDOUT && connect_us == 0);
  const std::string_view kind =
      head_done_ ? "request or response body error" : "error sending request";
  failure.message = fmt::format("{} for url ({})", kind, url_);
  logger().debug("{}: {}", failure.message, failure.detail);
  return std::unexpected(std::move(failure));
}

}  // namespace fernwick::net::http::detail
