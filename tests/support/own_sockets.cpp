/*
 * Finds this process's client connections to a loopback port by walking its descriptor table, then
 * asks the kernel for one figure about each. The answers follow the order of that walk and do not
 * say which descriptor they belong to.
 */
#include "support/own_sockets.h"

#include <filesystem>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace fernwick::test {

namespace {

/// The descriptors of this process's sockets connected to 127.0.0.1:`port`.
std::vector<int> connections_to(std::uint16_t port) {
  std::vector<int> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    struct stat status {};
    // The walk also meets files, pipes and the directory handle it uses itself; only sockets go
    // on.
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Fails for listening and unconnected sockets, which have no peer.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    // An IPv6 peer reports a longer address and drops out. So does the accepted end of a
    // connection, whose peer port is the client's.
    if (length != sizeof peer || peer.sin_family != AF_INET || ntohs(peer.sin_port) != port ||
        peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
      continue;
    }
    found.push_back(fd);
  }
  return found;
}

}  // namespace

std::vector<bool> no_delay_of_connections_to(std::uint16_t port) {
  std::vector<bool> found;
  for (int fd : connections_to(port)) {
    int no_delay = 0;
    socklen_t option_length = sizeof no_delay;
    // A socket that was closed since the walk is left out, so the answer can be shorter than the
    // list.
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, &option_length) != 0) continue;
    found.push_back(no_delay != 0);
  }
  return found;
}

std::vector<std::size_t> unsent_bytes_of_connections_to(std::uint16_t port) {
  std::vector<std::size_t> found;
  for (int fd : connections_to(port)) {
    int unsent = 0;
    // SIOCOUTQNSD leaves out bytes that were sent but not yet acknowledged.
    if (ioctl(fd, SIOCOUTQNSD, &unsent) != 0) continue;
    found.push_back(static_cast<std::size_t>(unsent));
  }
  return found;
}

}  // namespace fernwick::test
