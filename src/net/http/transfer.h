#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fernwick::net::http {

/// Header (or query, or form) pairs in the order they are sent or were received.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// The value of the first header called `name`, compared without ASCII case.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

/// One part of a multipart/form-data body.
struct MultipartPart {
  std::string name;
  std::string data;                           ///< the content, unless `file` names a file
  std::optional<std::filesystem::path> file;  ///< read from this file when the body is sent
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
};

/// A multipart/form-data body.
struct MultipartForm {
  std::vector<MultipartPart> parts;

  /// A plain text field.
  MultipartForm& text(std::string name, std::string value);
  /// A file field whose content is held in memory.
  MultipartForm& bytes(std::string name, std::string data, std::string filename,
                       std::string content_type);
  /// A file field read from disk when the request is sent; the file name defaults to its last part.
  MultipartForm& file(std::string name, std::filesystem::path path,
                      std::optional<std::string> filename = {},
                      std::optional<std::string> content_type = {});
};

/// Bytes sent as the body with their content type.
struct RawBody {
  std::string bytes;
  std::string content_type;
};

/// One request as the client sends it: no retries, no interpretation of the answer.
struct HttpRequest {
  std::string method = "GET";
  std::string url;  ///< absolute http or https URL
  HeaderList headers;
  std::variant<std::monostate, RawBody, MultipartForm> body;
  /// Limit of the whole exchange, from connecting to the last body byte; zero: none.
  std::chrono::milliseconds timeout{0};
  /// Ends the transfer (Stalled) when nothing arrives for this long, waiting for the answer
  /// included; zero: never. Watched on the transfer thread, so it costs no timer of its own.
  std::chrono::milliseconds stall_limit{0};
  /// Asked on the transfer thread at least every 100 ms while the transfer runs; true ends it
  /// (Abandoned), as when the user cancels the run it belongs to. Must be quick and thread-safe.
  std::function<bool()> abandoned;
  /// Whether the request may safely arrive twice; unset: as its method says. One that may not
  /// is sent on a new connection, so that a kept-alive connection the server has dropped in the
  /// meantime cannot make the transfer library send it a second time on its own.
  std::optional<bool> idempotent;
  /// Largest body read into memory; a longer answer fails as a Read failure. Values above
  /// kMemoryBodyLimit count as kMemoryBodyLimit.
  std::uint64_t body_limit = UINT64_MAX;
};

/// Whether the method is idempotent by its definition (GET, HEAD, OPTIONS, TRACE, PUT, DELETE).
bool is_idempotent_method(std::string_view method);

/// The final response head (after redirects the client followed).
struct ResponseHead {
  std::uint16_t status = 0;
  HeaderList headers;
  std::optional<std::uint64_t> content_length;  ///< as announced, when announced
};

/// An answer whose body was read into memory (or not read at all, see ResponseSink::on_head).
struct HttpResponse {
  std::uint16_t status = 0;
  HeaderList headers;
  std::string body;
};

/// Why a transfer produced no answer.
struct TransferFailure {
  enum class Kind : std::uint8_t {
    Transport,  ///< no response head: bad URL or header, connection, TLS, proxy, redirects
    Read,       ///< the head arrived, the body did not (broken off, over the memory limit)
    Timeout,    ///< the request's time limit passed first
    Write,      ///< the response sink refused the body (for example a full disk)
    Stalled,    ///< nothing arrived for the request's stall limit
    Abandoned,  ///< the request's abandon check answered true
  };
  Kind kind = Kind::Transport;
  std::uint16_t status = 0;  ///< of the response head, when one arrived
  /// The client's error text: a kind text ("builder error", "error sending request", "error
  /// following redirect", "request or response body error") followed by " for url (URL)" when
  /// the request got as far as its URL; or the sink's own text.
  std::string message;
  std::string detail;  ///< the transfer library's own text, for the log only
  /// Proven not to have reached the server: the name did not resolve, the connection or the
  /// TLS handshake failed, or the request could not be built. Only such requests may be
  /// repeated whatever their method.
  bool never_sent = false;
};

using TransferResult = std::expected<HttpResponse, TransferFailure>;

/// Receives a response as it arrives instead of memory. Called on the client's transfer
/// thread: the calls must be quick and must not block on the runtime.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  /// Called just before the request is sent (again for each redirect the client follows
  /// itself). A failure ends the transfer there, marked as never sent.
  virtual std::optional<TransferFailure> on_start() { return std::nullopt; }
  /// Called once the transfer has ended and before its outcome is handed back; `complete`: the
  /// answer arrived whole or was stopped at its head on purpose. A sink finishes its work here
  /// (closes, checks and moves a file into place) where the bytes were written, without one
  /// more hand-off to another thread.
  virtual void on_end(bool complete) { (void)complete; }
  /// The final head arrived. Answer false to end the transfer here without reading the body;
  /// the transfer then succeeds with this head and an empty body.
  virtual bool on_head(const ResponseHead& head) = 0;
  /// One piece of the body, in order. Answer a failure (Write, or Read for a body the sink
  /// cannot take) to abort the transfer with it.
  virtual std::optional<TransferFailure> on_body(std::string_view bytes) = 0;
  /// Whether the sink takes the next piece of the body now. False pauses the transfer with
  /// nothing taken; the sink then calls the function handed to on_resumable (from any thread)
  /// once it can, and the piece comes again.
  virtual bool ready_for_body() { return true; }
  /// The function that resumes this sink's paused transfer; handed over before on_start.
  virtual void on_resumable(std::function<void()> resume) { (void)resume; }
};

/// Bodies read into memory stop here: larger answers fail with a Read failure, so a broken or
/// hostile server cannot exhaust memory. Large files are streamed to disk instead.
inline constexpr std::uint64_t kMemoryBodyLimit = 64u << 20;

/// A size for messages: "64 MiB", "512 KiB" or "1000 bytes".
std::string byte_size_text(std::uint64_t bytes);

}  // namespace fernwick::net::http
