/*
 * Plays HTTP callers over raw TCP, so that a test decides where a request is cut and how long the
 * pauses are. burst_of_callers() starts threads, each runs call_in_pieces(), and that turns the
 * result of exchange_in_pieces() into a short text to count. The threads share no sockets, since
 * each exchange makes its own io_context and stream.
 */
#include "support/caller_burst.h"

#include <array>
#include <latch>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace fernwick::test {

namespace asio = boost::asio;

std::vector<WayOfCalling> ways_of_calling(const std::string& host, const std::string& secret,
                                          const std::string& command) {
  // The head stops short of the blank line that ends it; each way below adds that "\r\n" itself,
  // which lets the third hold back only the body. Content-Length 2 is the size of "{}".
  const std::string head = "POST /ipc/" + command + " HTTP/1.1\r\nHost: " + host +
                           "\r\nAuthorization: Bearer " + secret +
                           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                           "Connection: close\r\n";
  const std::size_t half = head.size() / 2;
  return {
      {"whole requests", {{head + "\r\n{}"}}},
      {"heads in two writes 5 ms apart",
       {{head.substr(0, half), head.substr(half) + "\r\n{}"}, std::chrono::milliseconds(5)}},
      {"bodies 20 ms after their heads", {{head + "\r\n", "{}"}, std::chrono::milliseconds(20)}},
  };
}

Exchanged exchange_in_pieces(std::uint16_t port, const Pieces& request,
                             std::chrono::milliseconds limit, bool until_head) {
  asio::io_context io;
  boost::beast::tcp_stream stream(io);
  Exchanged outcome;
  const auto exchange = [&]() -> asio::awaitable<void> {
    // One deadline covers connecting, writing and reading together. If it passes early, the end is
    // kNotConnected or kWriteFailed; kTimedOut is left for the reading phase.
    stream.expires_after(limit);
    const asio::ip::tcp::endpoint bridge(asio::ip::make_address_v4("127.0.0.1"), port);
    auto [connect_error] =
        co_await stream.async_connect(bridge, asio::as_tuple(asio::use_awaitable));
    if (connect_error) {
      outcome = {Exchanged::End::kNotConnected, {}, connect_error.message()};
      co_return;
    }
    asio::steady_timer gap(io);
    for (std::size_t i = 0; i < request.pieces.size(); ++i) {
      if (i > 0) {
        gap.expires_after(request.gap);
        co_await gap.async_wait(asio::as_tuple(asio::use_awaitable));
      }
      auto [write_error, written] = co_await asio::async_write(
          stream, asio::buffer(request.pieces[i]), asio::as_tuple(asio::use_awaitable));
      if (write_error) {
        outcome = {Exchanged::End::kWriteFailed, {}, write_error.message()};
        co_return;
      }
    }
    std::array<char, 4096> piece{};
    for (;;) {
      auto [error, size] =
          co_await stream.async_read_some(asio::buffer(piece), asio::as_tuple(asio::use_awaitable));
      outcome.reply.append(piece.data(), size);
      // Searches the whole reply, not just the new piece, because the blank line can be split
      // between two reads.
      if (until_head && outcome.reply.find("\r\n\r\n") != std::string::npos) break;
      if (error == boost::beast::error::timeout) co_return;  // kTimedOut
      if (error == asio::error::eof) break;
      if (error) {
        outcome.end = Exchanged::End::kReadFailed;
        outcome.why = error == asio::error::connection_reset ? "reset" : error.message();
        co_return;
      }
    }
    outcome.end = Exchanged::End::kClosed;
  };
  asio::co_spawn(io, exchange, asio::detached);
  io.run();
  return outcome;
}

std::string call_in_pieces(std::uint16_t port, const Pieces& request) {
  const Exchanged exchanged = exchange_in_pieces(port, request, std::chrono::seconds(30));
  switch (exchanged.end) {
    case Exchanged::End::kNotConnected: return "not connected: " + exchanged.why;
    case Exchanged::End::kWriteFailed: return "write failed: " + exchanged.why;
    case Exchanged::End::kTimedOut: return "no answer in time";
    case Exchanged::End::kReadFailed: return exchanged.why;
    case Exchanged::End::kClosed: break;
  }
  const std::string& got = exchanged.reply;
  if (got.starts_with("HTTP/1.1 200")) return "answered";
  // An answer starting "HTTP/1.1 403 Forbidden\r\n" gives "HTTP/1.1 403 Forbidden"; without a line
  // end, find() gives npos and substr() keeps everything.
  return got.empty() ? "closed unanswered" : got.substr(0, got.find("\r\n"));
}

std::map<std::string, std::size_t> burst_of_callers(std::uint16_t port, const Pieces& request,
                                                    std::size_t callers) {
  std::vector<std::string> outcomes(callers);
  // The latch opens only when `callers` threads have arrived, so its count must equal the number
  // started below; a higher one would leave them waiting forever.
  std::latch released(static_cast<std::ptrdiff_t>(callers));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < callers; ++i) {
    threads.emplace_back([&, i] {
      released.arrive_and_wait();
      // Each thread writes only its own slot of a vector that is never resized, so no lock is
      // needed; the joins come before the first read.
      outcomes[i] = call_in_pieces(port, request);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::map<std::string, std::size_t> counted;
  // Three callers ending "answered", "answered" and "reset" give {answered: 2, reset: 1}.
  for (const std::string& outcome : outcomes) ++counted[outcome];
  return counted;
}

}  // namespace fernwick::test
