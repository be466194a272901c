/*
 * Connects to a Unix stream socket and moves bytes over it with a time limit on each transfer.
 * write_all() and read_exact() fix one deadline at their start and then alternate between
 * wait_ready() and a non-blocking call until all bytes are through, so many small pieces cannot
 * stretch the limit. The object owns its descriptor, and -1 means closed.
 */
#include "platform/local_socket.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernwick::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string system_text(int error) { return std::strerror(error); }

// Waits until the socket is ready for `events` before `deadline`: none, or the failure text.
std::optional<std::string> wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Must come before poll, which takes a negative timeout as no limit. Less than a whole
    // millisecond left counts as timed out.
    if (left <= 0) return "timed out";
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    // An error or a hang-up also makes the socket ready; the send or recv that follows reports it.
    if (ready > 0) return std::nullopt;
    if (ready == 0) return "timed out";
    if (errno != EINTR) return system_text(errno);
  }
}

}  // namespace

LocalSocket::~LocalSocket() { close(); }

// The source gives up its descriptor, so that only one object closes it.
LocalSocket::LocalSocket(LocalSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::expected<LocalSocket, std::string> LocalSocket::connect(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating zero must fit too: a sun_path of 108 bytes takes paths of up to 107.
  if (text.size() >= sizeof(address.sun_path)) return std::unexpected("socket path too long");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(system_text(errno));
  // Owns the descriptor from here on, so a failed connect closes it on return.
  LocalSocket socket(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return std::unexpected(system_text(errno));
  }
  return socket;
}

std::optional<std::string> LocalSocket::write_all(std::string_view bytes,
                                                  std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!bytes.empty()) {
    if (fd_ < 0) return "connection closed";
    if (auto failed = wait_ready(fd_, POLLOUT, deadline)) return failed;
    // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error instead of a SIGPIPE that would
    // end the process. MSG_DONTWAIT keeps the waiting in wait_ready(), where the deadline holds.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return system_text(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return std::nullopt;
}

std::expected<std::string, std::string> LocalSocket::read_exact(std::size_t size,
                                                                std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    if (fd_ < 0) return std::unexpected("connection closed");
    if (auto failed = wait_ready(fd_, POLLIN, deadline)) return std::unexpected(*failed);
    const ssize_t read = ::recv(fd_, bytes.data() + got, size - got, MSG_DONTWAIT);
    // Zero bytes mean that the peer ended the stream. What was read before a failure is dropped,
    // so a retry would start in the middle of a message.
    if (read == 0) return std::unexpected("connection closed");
    if (read < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(system_text(errno));
    }
    got += static_cast<std::size_t>(read);
  }
  return bytes;
}

void LocalSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace fernwick::platform
