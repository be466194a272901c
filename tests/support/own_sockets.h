#pragma once

#include <cstdint>
#include <vector>

namespace fernwick::test {

/// For each TCP socket of this process connected to 127.0.0.1:`port`, whether it sends
/// without Nagle's delay (TCP_NODELAY). Lets a test check the client end of a connection that
/// the code under test made, from the server's side of it.
std::vector<bool> no_delay_of_connections_to(std::uint16_t port);

}  // namespace fernwick::test
