#pragma once

#include <cstddef>
#include <span>
#include <system_error>

namespace fernwick::platform {

/// A connection taken from a listening socket's queue as a bare descriptor, known to no event
/// loop yet, so that one closed at once costs neither a registration nor its removal. Closed
/// with this unless released.
class QueuedConnection {
 public:
  /// The next connection waiting on the listening socket `listening_fd` (close-on-exec); none
  /// when nothing waits (`error` is then std::errc::resource_unavailable_try_again) or the
  /// accept failed (`error` says why).
  static QueuedConnection accept_from(int listening_fd, std::error_code& error);

  QueuedConnection() = default;
  ~QueuedConnection();
  QueuedConnection(QueuedConnection&& other) noexcept;
  QueuedConnection& operator=(QueuedConnection&&) = delete;
  QueuedConnection(const QueuedConnection&) = delete;
  QueuedConnection& operator=(const QueuedConnection&) = delete;

  explicit operator bool() const { return descriptor_ >= 0; }
  [[nodiscard]] int descriptor() const { return descriptor_; }
  /// What has arrived so far, copied into `into` and left in the socket: how many bytes (0
  /// when nothing has, or the look failed). Does not wait.
  std::size_t peek(std::span<char> into) const;
  /// Hands the descriptor over; this no longer closes it.
  int release();
  /// Closes it with a reset rather than an orderly end: the peer learns at once, and the end
  /// leaves nothing behind here (no wait for the peer's end, no time-wait).
  void reset();

 private:
  explicit QueuedConnection(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace fernwick::platform
