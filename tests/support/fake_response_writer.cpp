/*
 * Turns a FakeResponse into bytes on a Beast stream, including the delays, cuts, stalls and
 * endless bodies it asks for. write_fake_response waits, drops the connection if told to, applies
 * a Range, writes the head, then hands over to write_body. The coroutines report through a bool
 * instead of throwing: false means a wait or write failed or the connection must end here, and it
 * passes straight up to the caller. The range helpers are plain functions that work on the request
 * text and the body size.
 */
#include "support/fake_response_writer.h"

#include <algorithm>
#include <charconv>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include "support/no_throw.h"

namespace fernwick::test::detail {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

struct ByteRange {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
};

std::optional<std::size_t> parse_number(std::string_view text) {
  std::size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requires the whole text to be digits that fit: "12x", an empty text and an overflowing number
  // all give nullopt.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Whether `text` has the form "a-b", "a-" or "-n" (digits only); anything else is not a range
// request at all and is ignored.
bool well_formed(std::string_view text) {
  const auto dash = text.find('-');
  // The length check rejects a lone "-". parse_range relies on the dash being present.
  return dash != std::string_view::npos && text.size() > 1 &&
         text.find_first_not_of("0123456789-") == std::string_view::npos &&
         text.find('-', dash + 1) == std::string_view::npos;
}

// Parses "a-b", "a-" or "-n" (the part after "bytes=") against a body of `size` bytes.
// nullopt: unsatisfiable.
std::optional<ByteRange> parse_range(std::string_view range_text, std::size_t size) {
  auto dash = range_text.find('-');
  auto first_text = range_text.substr(0, dash);
  auto last_text = range_text.substr(dash + 1);
  if (first_text.empty()) {
    auto suffix = parse_number(last_text);
    if (!suffix || *suffix == 0 || size == 0) return std::nullopt;
    // The last n bytes: "-3" of 10 bytes is 7 to 9, and "-50" is clamped to 0 to 9.
    return ByteRange{size - std::min(*suffix, size), size - 1};
  }
  auto first = parse_number(first_text);
  // A start at or past the end can't be satisfied: "10-" of 10 bytes fails, which also covers
  // every start in an empty body.
  if (!first || *first >= size) return std::nullopt;
  std::size_t last = size - 1;
  if (!last_text.empty()) {
    auto parsed = parse_number(last_text);
    if (!parsed || *parsed < *first) return std::nullopt;
    // An end past the body is clamped: "8-99" of 10 bytes becomes 8 to 9.
    last = std::min(*parsed, size - 1);
  }
  return ByteRange{*first, last};
}

bool status_has_body(unsigned status) { return status >= 200 && status != 204 && status != 304; }

http::response<http::empty_body> make_head(const FakeResponse& response, bool keep_alive) {
  http::response<http::empty_body> head;
  head.version(11);
  head.result(response.status);
  if (!response.reason.empty()) head.reason(response.reason);
  // insert keeps repeated names as separate fields, where set would replace the earlier one.
  for (const auto& [name, value] : response.headers) head.insert(name, value);
  if (response.ranges && response.status == 200 &&
      !find_header(response.headers, "Accept-Ranges")) {
    head.set(http::field::accept_ranges, "bytes");
  }
  // A length or encoding given by the test is left as it is, so a response can announce something
  // its body doesn't match.
  bool framed = find_header(response.headers, "Content-Length") ||
                find_header(response.headers, "Transfer-Encoding");
  if (!framed && status_has_body(response.status)) {
    if (response.endless && !response.chunk_size) {
      keep_alive = false;  // the close ends a body without a length
    } else if (response.chunk_size) {
      head.set(http::field::transfer_encoding, "chunked");
    } else {
      // The full body size even when cut_at is set, so the client sees the body end early.
      head.set(http::field::content_length, std::to_string(response.body.size()));
    }
  }
  head.keep_alive(keep_alive);
  return head;
}

asio::awaitable<bool> wait(beast::tcp_stream& stream, std::chrono::milliseconds how_long) {
  if (how_long.count() <= 0) co_return true;
  asio::steady_timer timer(stream.get_executor(), how_long);
  auto [ec] = co_await timer.async_wait(kNoThrow);
  co_return !ec;
}

asio::awaitable<bool> write_raw(beast::tcp_stream& stream, std::string_view bytes, bool chunk) {
  // An empty chunk would be read as the end of a chunked body.
  if (bytes.empty()) co_return true;
  if (chunk) {
    auto [ec, n] =
        co_await asio::async_write(stream, http::make_chunk(asio::buffer(bytes)), kNoThrow);
    co_return !ec;
  }
  auto [ec, n] = co_await asio::async_write(stream, asio::buffer(bytes), kNoThrow);
  co_return !ec;
}

// Writes the body until a write fails, which is when the client has gone.
asio::awaitable<bool> write_forever(beast::tcp_stream& stream, const FakeResponse& response) {
  // With an empty body each write would succeed at once without sending anything, and the loop
  // would never end.
  if (response.body.empty()) co_return false;
  for (;;) {
    const bool written = co_await write_raw(stream, response.body, response.chunk_size.has_value());
    if (!written) co_return false;
  }
}

// Writes the body (or its first cut_at bytes), pausing at each stall, in pieces when chunked.
asio::awaitable<bool> write_body(beast::tcp_stream& stream, const FakeResponse& response) {
  // Taken before cut_at and stalls are looked at, so neither affects an endless body.
  if (response.endless) co_return co_await write_forever(stream, response);
  std::string_view body = response.body;
  std::size_t end = std::min(body.size(), response.cut_at.value_or(body.size()));
  // Without chunking, a piece larger than the body lets everything go out in one write unless a
  // stall or cut splits it.
  std::size_t piece = response.chunk_size.value_or(body.size() + 1);
  const auto& stalls = response.stalls;
  std::size_t next_stall = 0;
  std::size_t pos = 0;
  for (; next_stall < stalls.size() && stalls[next_stall].at == 0; ++next_stall) {
    if (!co_await wait(stream, stalls[next_stall].wait)) co_return false;  // the head alone
  }
  while (pos < end) {
    std::size_t stop = std::min(end, pos + piece);
    while (next_stall < stalls.size() && stalls[next_stall].at < pos) ++next_stall;
    // Ends the piece early at a stall inside it. With 10 bytes, pieces of 4 and a stall at 6, the
    // writes are 0-4, 4-6, the pause, then 6-10.
    if (next_stall < stalls.size() && stalls[next_stall].at > pos && stalls[next_stall].at < stop) {
      stop = stalls[next_stall].at;
    }
    if (!co_await write_raw(stream, body.substr(pos, stop - pos),
                            response.chunk_size.has_value())) {
      co_return false;
    }
    pos = stop;
    for (; next_stall < stalls.size() && stalls[next_stall].at == pos; ++next_stall) {
      if (!co_await wait(stream, stalls[next_stall].wait)) co_return false;
    }
  }
  // Returns before the last chunk is written, so a cut chunked body stays unterminated. False
  // makes the caller give up the connection, even if the cut lies past the body.
  if (response.cut_at) co_return false;
  if (response.chunk_size) {
    auto [ec, n] = co_await asio::async_write(stream, http::make_chunk_last(), kNoThrow);
    co_return !ec;
  }
  co_return true;
}

}  // namespace

void apply_range(const RecordedRequest& request, FakeResponse& response) {
  auto range = request.header("Range");
  if (!response.ranges || response.status != 200 || !range || request.method != "GET") return;
  std::string_view range_text = *range;
  // Several ranges would need a multipart answer; such a request gets the full 200 instead.
  if (!range_text.starts_with("bytes=") || range_text.find(',') != std::string_view::npos) return;
  range_text.remove_prefix(6);
  if (!well_formed(range_text)) return;
  std::size_t total = response.body.size();
  auto slice = parse_range(range_text, total);
  if (!slice) {
    response.status = 416;
    response.body.clear();
    response.with_header("Content-Range", "bytes */" + std::to_string(total));
    return;
  }
  response.status = 206;
  // Both ends are inclusive, hence the + 1: 2 to 4 is 3 bytes.
  response.body = response.body.substr(slice->first, slice->last - slice->first + 1);
  response.with_header("Content-Range", "bytes " + std::to_string(slice->first) + "-" +
                                            std::to_string(slice->last) + "/" +
                                            std::to_string(total));
}

asio::awaitable<bool> write_fake_response(beast::tcp_stream& stream, const RecordedRequest& request,
                                          FakeResponse response, bool keep_alive) {
  // The delay comes before the drop, so after() also postpones a dropped connection.
  if (!co_await wait(stream, response.delay)) co_return false;
  if (response.drop_before_head) co_return false;
  // Must run before make_head, so that status and length describe the slice. Cut and stall
  // positions then count within the slice too.
  apply_range(request, response);
  keep_alive = keep_alive && !response.close && !response.cut_at;
  auto head = make_head(response, keep_alive);
  http::response_serializer<http::empty_body> serializer(head);
  auto [ec, n] = co_await http::async_write_header(stream, serializer, kNoThrow);
  if (ec) co_return false;
  // A HEAD answer keeps the head a GET would have, with its length, but no body may follow.
  if (request.method != "HEAD" && status_has_body(response.status)) {
    if (!co_await write_body(stream, response)) co_return false;
  }
  co_return keep_alive;
}

}  // namespace fernwick::test::detail
