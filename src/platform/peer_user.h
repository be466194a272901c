#pragma once

namespace fernwick::platform {

/// Whether the process at the other end of the connected Unix socket `socket_fd` runs as the
/// same user as this process (its credentials as the kernel recorded them at connect). False
/// when they cannot be read.
bool peer_is_same_user(int socket_fd);

}  // namespace fernwick::platform
