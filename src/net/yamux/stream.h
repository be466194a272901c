#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

namespace fernwick::net::yamux {

namespace detail {
class Connection;
struct StreamState;
}  // namespace detail

/// One stream of a session. Dropping a stream that is not closed both ways resets it.
class Stream {
 public:
  Stream(std::shared_ptr<detail::Connection> connection,
         std::shared_ptr<detail::StreamState> state);
  Stream(Stream&&) noexcept = default;
  Stream& operator=(Stream&& other) noexcept;
  ~Stream();

  [[nodiscard]] std::uint32_t id() const;

  /// Reads what has arrived into `into`; 0 once the peer closed its side (or the session
  /// ended) and everything before that was read. Fails once the stream was reset.
  boost::asio::awaitable<std::expected<std::size_t, std::string>> read_some(std::span<char> into);
  /// Bytes that have arrived and wait to be read: a read of at most that many returns at once.
  [[nodiscard]] std::size_t unread() const;
  /// Sends all of `bytes` (in frames of at most the session's frame size, as the peer's window
  /// allows); answers the failure text, or none.
  boost::asio::awaitable<std::optional<std::string>> write(std::string_view bytes);
  /// Closes this side's sending direction (FIN); reading goes on.
  std::optional<std::string> close_write();
  /// Aborts the stream both ways (RST).
  void reset();

 private:
  void release();
  std::shared_ptr<detail::Connection> connection_;
  std::shared_ptr<detail::StreamState> state_;
};

}  // namespace fernwick::net::yamux
