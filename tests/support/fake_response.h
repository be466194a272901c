#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernwick::test {

/// Header list in the order written or received; names keep their spelling.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// The value of the first header called `name` (compared without case), if any.
std::optional<std::string> find_header(const HeaderList& headers, std::string_view name);

/// One request as a fake server received it.
struct RecordedRequest {
  std::string method;
  std::string target;  ///< as sent: origin form ("/a?b=1") or absolute form through a proxy
  std::string path;    ///< the target's path without query ("/a")
  std::string query;   ///< the part after '?', without it; empty when there is none
  HeaderList headers;
  std::string body;
  std::chrono::steady_clock::time_point received_at;  ///< when the whole request had arrived

  /// The value of the first header with this name (without case), if any.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const {
    return find_header(headers, name);
  }
};

/// What a fake server does with one request: the answer, and the misbehaviour to show.
///
/// Built with the named constructors and refined with the chained setters:
///   FakeResponse::text(200, "ok").with_header("ETag", "x").after(200ms)
///   FakeResponse::file(FERNWICK_TEST_DATA "/data/manifest.json")
///   FakeResponse::drop()                      // close without answering
///   FakeResponse::text(200, big).cut_after(100)  // full Content-Length, then 100 bytes, close
struct FakeResponse {
  unsigned status = 200;
  std::string reason;  ///< empty: the standard phrase
  HeaderList headers;
  std::string body;
  std::chrono::milliseconds delay{0};  ///< wait before anything is written
  bool drop_before_head = false;       ///< close the connection instead of answering
  std::optional<std::size_t> cut_at;   ///< send the head and this many body bytes, then close
  /// A pause after this many body bytes.
  struct Stall {
    std::size_t at = 0;
    std::chrono::milliseconds wait{0};
  };
  std::vector<Stall> stalls;              ///< in the order of their byte counts
  std::optional<std::size_t> chunk_size;  ///< send the body chunked, pieces of this size
  bool ranges = true;                     ///< answer Range requests of a 200 with 206 / 416
  bool close = false;                     ///< send Connection: close and close afterwards
  bool endless = false;                   ///< send the body over and over (repeating_forever)

  /// A body with a status; Content-Type text/plain unless a header sets another.
  static FakeResponse text(unsigned status, std::string body);
  /// A JSON body (Content-Type application/json).
  static FakeResponse json(std::string body, unsigned status = 200);
  /// The bytes of a fixture file (Content-Type application/octet-stream unless set).
  static FakeResponse file(const std::filesystem::path& path, unsigned status = 200);
  /// A status with an empty body.
  static FakeResponse status_only(unsigned status);
  /// Closes the connection after reading the request, without any answer.
  static FakeResponse drop();
  /// A 200 whose chunked body is `piece` again and again and never ends.
  static FakeResponse endless_body(std::string piece);

  FakeResponse& with_header(std::string name, std::string value);
  FakeResponse& with_reason(std::string text);
  FakeResponse& after(std::chrono::milliseconds wait);
  FakeResponse& cut_after(std::size_t body_bytes);
  /// Pauses after `body_bytes`; several calls pause at each, in increasing byte counts.
  FakeResponse& stall_after(std::size_t body_bytes, std::chrono::milliseconds wait);
  FakeResponse& chunked(std::size_t piece = 4096);
  FakeResponse& without_ranges();
  FakeResponse& closing();
  /// Sends the body again and again until the client goes: in chunks when chunked(), else
  /// without a length (unless a Content-Length header is set), as a body that never ends.
  FakeResponse& repeating_forever();
};

}  // namespace fernwick::test
