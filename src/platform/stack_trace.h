#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fernwick::platform {

/// The return addresses of the calling thread's stack, innermost first, without the `skip`
/// innermost frames (this function's own frame is never included); at most `limit`. Not for
/// a signal handler.
std::vector<std::uintptr_t> stack_return_addresses(std::size_t skip, std::size_t limit = 64);

}  // namespace fernwick::platform
