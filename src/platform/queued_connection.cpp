/*
 * Takes one waiting connection off a listening socket and owns its descriptor until it is
 * released, reset or destroyed. A descriptor of -1 means nothing is owned, which keeps a
 * moved-from or released object from closing it again.
 */
#include "platform/queued_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fernwick::platform {

QueuedConnection QueuedConnection::accept_from(int listening_fd, std::error_code& error) {
  for (;;) {
    const int descriptor = ::accept4(listening_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor >= 0) {
      error.clear();
      return QueuedConnection(descriptor);
    }
    if (errno == EINTR) continue;
    // A connection reset while it waited in the queue is gone; the next may not be.
    if (errno == ECONNABORTED) continue;
    // Both names for an empty queue are reported as EAGAIN, so a caller has one value to test.
    error.assign(errno == EWOULDBLOCK ? EAGAIN : errno, std::system_category());
    return {};
  }
}

QueuedConnection::~QueuedConnection() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

QueuedConnection::QueuedConnection(QueuedConnection&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

std::size_t QueuedConnection::peek(std::span<char> into) const {
  for (;;) {
    // The bytes stay queued for whoever reads next, and the call returns at once even on a
    // blocking socket.
    const ssize_t got = ::recv(descriptor_, into.data(), into.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

int QueuedConnection::release() { return std::exchange(descriptor_, -1); }

void QueuedConnection::reset() {
  if (descriptor_ < 0) return;
  // With a linger time of zero, closing a TCP socket drops unsent data and resets the connection.
  const linger abort{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  ::close(std::exchange(descriptor_, -1));
}

}  // namespace fernwick::platform
