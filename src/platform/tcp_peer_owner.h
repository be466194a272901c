#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace fernwick::platform {

/// Why the owner of a connection's peer is not known.
struct PeerOwnerUnknown {
  enum class Kind {
    kGone,         ///< the peer's socket is closed (or was never this machine's)
    kUnavailable,  ///< the system does not tell (no socket diagnostics here)
  };
  Kind kind = Kind::kGone;
  std::string why;
};

/// The user that owns the socket at the other end of a TCP connection between two sockets of
/// this machine (a loopback connection), as the kernel's socket diagnostics (NETLINK_SOCK_DIAG)
/// tell it: one exact look-up of the peer's address pair per question, whatever the number of
/// sockets on the machine. Keeps one netlink socket; use it from one thread at a time.
class TcpPeerOwners {
 public:
  TcpPeerOwners();
  ~TcpPeerOwners();
  TcpPeerOwners(const TcpPeerOwners&) = delete;
  TcpPeerOwners& operator=(const TcpPeerOwners&) = delete;

  /// The uid of the process's user that owns the peer of the connected TCP socket
  /// `connected_fd`. A peer that was closed already (a socket no process holds any more)
  /// counts as gone.
  std::expected<std::uint32_t, PeerOwnerUnknown> owner_of(int connected_fd);

 private:
  int netlink_ = -1;
  std::string open_failure_;
  std::uint32_t sequence_ = 0;
};

/// Whether `uid` is the user this process runs as, or the superuser.
bool is_own_user_or_root(std::uint32_t uid);

}  // namespace fernwick::platform
