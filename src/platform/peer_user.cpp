/*
 * Compares the user id the kernel holds for a socket's peer with this process's effective one; a
 * failed lookup answers false.
 */
#include "platform/peer_user.h"

#include <sys/socket.h>
#include <unistd.h>

namespace fernwick::platform {

bool peer_is_same_user(int socket_fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return size == sizeof(credentials) && credentials.uid == ::geteuid();
}

}  // namespace fernwick::platform
