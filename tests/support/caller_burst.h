#pragma once

// The player's own callers all at once: threads released together, each sending one request on a
// fresh connection to a loopback listener, in pieces a moment apart, and noting what came back.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fernwick::test {

/// One request sent in pieces, `gap` apart.
struct Pieces {
  std::vector<std::string> pieces;
  std::chrono::milliseconds gap{0};
};

/// One way a caller's request may arrive.
struct WayOfCalling {
  const char* what;
  Pieces request;
};

/// `POST /ipc/{command}` with the secret and the body `{}`, closing, three ways: whole; its head
/// in two writes 5 ms apart; its body 20 ms after its head.
std::vector<WayOfCalling> ways_of_calling(const std::string& host, const std::string& secret,
                                          const std::string& command);

/// How one exchange on a fresh connection ended, and what came back before.
struct Exchanged {
  enum class End { kClosed, kNotConnected, kWriteFailed, kTimedOut, kReadFailed };
  End end = End::kTimedOut;
  std::string reply;
  std::string why;  ///< the failure's message
};

/// Sends `request` on a fresh connection to 127.0.0.1:`port` and reads what comes back until the
/// listener closes the connection (kClosed; with `until_head`, until the answer's head has come),
/// given up after `limit`.
Exchanged exchange_in_pieces(std::uint16_t port, const Pieces& request,
                             std::chrono::milliseconds limit, bool until_head = false);

/// What became of `request` on a fresh connection to 127.0.0.1:`port`: "answered" (a 200 before
/// the listener closed the connection), or how it ended without that. Given up after 30 s.
std::string call_in_pieces(std::uint16_t port, const Pieces& request);

/// `callers` threads, released together, each sending `request` once: how many ended each way.
std::map<std::string, std::size_t> burst_of_callers(std::uint16_t port, const Pieces& request,
                                                    std::size_t callers);

}  // namespace fernwick::test
