#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include "net/yamux/transport.h"

namespace fernwick::net::yamux::test {

/// How one end of a MemoryPipe misbehaves.
struct PipeFaults {
  /// Every read hands out at most this many bytes (a short read).
  std::size_t read_chunk = 1u << 20;
  /// The read after this many reads fails.
  std::optional<std::size_t> fail_read_after;
  /// The write after this many writes fails.
  std::optional<std::size_t> fail_write_after;
};

/// Two connected in-memory transports on one executor.
struct MemoryPipe {
  std::shared_ptr<Transport> a;
  std::shared_ptr<Transport> b;
};
MemoryPipe make_memory_pipe(const boost::asio::any_io_executor& executor, PipeFaults a_faults = {},
                            PipeFaults b_faults = {});

/// Sizes of every write an end made, in order.
std::deque<std::size_t> write_sizes(const std::shared_ptr<Transport>& end);

}  // namespace fernwick::net::yamux::test
