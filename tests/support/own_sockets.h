#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fernwick::test {

/// For each TCP socket of this process connected to 127.0.0.1:`port`, whether it sends
/// without Nagle's delay (TCP_NODELAY). Lets a test check the client end of a connection that
/// the code under test made, from the server's side of it.
std::vector<bool> no_delay_of_connections_to(std::uint16_t port);

/// For each TCP socket of this process connected to 127.0.0.1:`port`, how many of the bytes
/// written to it the kernel still holds back (not yet sent to the other end).
std::vector<std::size_t> unsent_bytes_of_connections_to(std::uint16_t port);

}  // namespace fernwick::test
