#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/queued_connection.h"
#include "platform/tcp_peer_owner.h"

namespace fernwick::net::loopback {

/// Tells, as a connection is accepted and before anything of it is read, whether its peer may
/// stay: a socket of this process's own user or of the superuser may; one of another local user,
/// or one already closed, may not. Where the system does not tell who owns a socket, every
/// connection stays (the listener's own checks still hold), and `unavailable` hears why, once.
/// Use it from one thread at a time (the accept loop's).
class LocalUserCheck {
 public:
  using Report = std::function<void(std::string_view why)>;

  explicit LocalUserCheck(Report unavailable) : unavailable_(std::move(unavailable)) {}

  bool lets_in(const platform::QueuedConnection& connection);

 private:
  platform::TcpPeerOwners owners_;
  Report unavailable_;
  bool reported_ = false;
};

}  // namespace fernwick::net::loopback
