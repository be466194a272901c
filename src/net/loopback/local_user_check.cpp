#include "net/loopback/local_user_check.h"

namespace fernwick::net::loopback {

bool LocalUserCheck::lets_in(const platform::QueuedConnection& connection) {
  const auto owner = owners_.owner_of(connection.descriptor());
  if (owner) return platform::is_own_user_or_root(*owner);
  if (owner.error().kind == platform::PeerOwnerUnknown::Kind::kGone) return false;
  // Refusing every connection here would leave the page without its launcher; the secret still
  // guards every call, and the caps the places.
  if (!reported_ && unavailable_) unavailable_(owner.error().why);
  reported_ = true;
  return true;
}

}  // namespace fernwick::net::loopback
