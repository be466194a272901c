#pragma once

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace fernwick::net::yamux {

/// How the incoming side of a transport ended: cleanly (the peer finished) or with a failure.
struct TransportEnd {
  bool failed = false;
  std::string message;
};

/// The byte stream a session runs over. A session keeps at most one read and one write
/// outstanding at a time, all on the session's executor.
class Transport {
 public:
  virtual ~Transport() = default;
  /// The next bytes received (never empty), or how the incoming side ended.
  virtual boost::asio::awaitable<std::expected<std::string, TransportEnd>> read() = 0;
  /// Sends all of `bytes`; answers the failure text, or none once they are handed over.
  virtual boost::asio::awaitable<std::optional<std::string>> write(std::string bytes) = 0;
  /// Ends the connection at once; a pending read and write end.
  virtual void close() = 0;
};

}  // namespace fernwick::net::yamux
