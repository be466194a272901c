#include "platform/tcp_peer_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace fernwick::platform {
namespace {

using Kind = PeerOwnerUnknown::Kind;

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

// The address and port of `address` as the diagnostics name a socket: in network order.
void put_address(const sockaddr_storage& address, __be16& port, __be32 (&words)[4]) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    port = v4.sin_port;
    std::memcpy(words, &v4.sin_addr, sizeof(v4.sin_addr));
  } else {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    port = v6.sin6_port;
    std::memcpy(words, &v6.sin6_addr, sizeof(v6.sin6_addr));
  }
}

// What the kernel answered about one socket: its message, or the error of the look-up.
struct Answer {
  int error = 0;  ///< an errno value; 0 with `found`
  inet_diag_msg found{};
};

}  // namespace

TcpPeerOwners::TcpPeerOwners() {
  netlink_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (netlink_ < 0) open_failure_ = std::strerror(errno);
}

TcpPeerOwners::~TcpPeerOwners() {
  if (netlink_ >= 0) ::close(netlink_);
}

namespace {

// One exact look-up of the TCP socket whose own end is `own` and whose peer is `other`.
Answer look_up(int netlink, std::uint32_t sequence, const sockaddr_storage& own,
               const sockaddr_storage& other) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof(request);
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = sequence;
  request.body.sdiag_family = static_cast<__u8>(own.ss_family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  put_address(own, request.body.id.idiag_sport, request.body.id.idiag_src);
  put_address(other, request.body.id.idiag_dport, request.body.id.idiag_dst);
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(netlink, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof(kernel)) < 0) {
    return {errno};
  }
  // The kernel answers within the send: the answer waits by now. Anything older (an answer
  // that was not taken) is passed over by its number.
  alignas(nlmsghdr) std::array<char, 1024> buffer;
  for (;;) {
    const ssize_t size = ::recv(netlink, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (size < 0) return {errno == EAGAIN ? ETIMEDOUT : errno};
    auto length = static_cast<unsigned>(size);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      if (message->nlmsg_seq != sequence) continue;
      if (message->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
        return {error->error == 0 ? ENOENT : -error->error};
      }
      if (message->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
          message->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        Answer answer;
        std::memcpy(&answer.found, NLMSG_DATA(message), sizeof(answer.found));
        return answer;
      }
    }
  }
}

}  // namespace

std::expected<std::uint32_t, PeerOwnerUnknown> TcpPeerOwners::owner_of(int connected_fd) {
  if (netlink_ < 0) {
    return std::unexpected(PeerOwnerUnknown{
        Kind::kUnavailable, fmt::format("no socket diagnostics: {}", open_failure_)});
  }
  sockaddr_storage own{};
  sockaddr_storage peer{};
  socklen_t own_size = sizeof(own);
  socklen_t peer_size = sizeof(peer);
  if (::getsockname(connected_fd, reinterpret_cast<sockaddr*>(&own), &own_size) != 0 ||
      ::getpeername(connected_fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
    return std::unexpected(PeerOwnerUnknown{Kind::kGone, std::strerror(errno)});
  }
  if (own.ss_family != AF_INET && own.ss_family != AF_INET6) {
    return std::unexpected(PeerOwnerUnknown{Kind::kUnavailable, "not a TCP connection"});
  }
  const Answer answer = look_up(netlink_, ++sequence_, peer, own);
  if (answer.error == 0) {
    const inet_diag_msg& found = answer.found;
    // A socket that no process holds any more (closed with its bytes still on the way, or
    // waiting out its close) has no inode, and the diagnostics give it the superuser's uid.
    if (found.idiag_inode == 0 || found.idiag_state == TCP_TIME_WAIT ||
        found.idiag_state == TCP_LISTEN) {
      return std::unexpected(PeerOwnerUnknown{Kind::kGone, "the peer's socket is closed"});
    }
    return found.idiag_uid;
  }
  if (answer.error != ENOENT) {
    return std::unexpected(PeerOwnerUnknown{
        Kind::kUnavailable,
        fmt::format("socket diagnostics failed: {}", std::strerror(answer.error))});
  }
  // Not found: the peer has gone, unless the diagnostics cannot find this end either (TCP's are
  // not there, or the peer is not of this machine's network).
  if (look_up(netlink_, ++sequence_, own, peer).error == 0) {
    return std::unexpected(PeerOwnerUnknown{Kind::kGone, "the peer's socket is closed"});
  }
  return std::unexpected(
      PeerOwnerUnknown{Kind::kUnavailable, "socket diagnostics do not find the connection"});
}

bool is_own_user_or_root(std::uint32_t uid) { return uid == 0 || uid == ::geteuid(); }

}  // namespace fernwick::platform
