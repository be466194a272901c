/*
 * Collects a stack's raw return addresses, without resolving names.
 */
#include "platform/stack_trace.h"

#include <execinfo.h>

namespace fernwick::platform {

std::vector<std::uintptr_t> stack_return_addresses(std::size_t skip, std::size_t limit) {
  // The extra slot is for this function's own frame at index 0: skip 2 and limit 64 ask for 67 and
  // copy from index 3.
  std::vector<void*> frames(limit + skip + 1);
  const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  std::vector<std::uintptr_t> addresses;
  for (int i = static_cast<int>(skip) + 1; i < count; ++i) {
    addresses.push_back(reinterpret_cast<std::uintptr_t>(frames[static_cast<std::size_t>(i)]));
  }
  return addresses;
}

}  // namespace fernwick::platform
