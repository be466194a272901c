#include "platform/accept_when_bytes_come.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

namespace fernwick::platform {

std::error_code accept_when_bytes_come(int listening_fd) {
  // In seconds; the system rounds it to its retransmissions of the handshake's answer.
  const int wait = 1;
  if (setsockopt(listening_fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &wait, sizeof wait) != 0)
    return {errno, std::system_category()};
  return {};
}

}  // namespace fernwick::platform
