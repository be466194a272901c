#pragma once

#include <cstdint>

namespace fernwick::platform {

/// The process's open-file limits (soft: what is enforced now; hard: how far the soft one may
/// be raised without privileges).
struct OpenFileLimit {
  std::uint64_t soft = 0;
  std::uint64_t hard = 0;
};

OpenFileLimit open_file_limit();

/// Raises the soft open-file limit to the hard one, so a desktop's usual 1,024 does not decide
/// how many connections the loopback servers can hold. Returns the limit now in force.
std::uint64_t raise_open_file_limit();

/// Sets the soft open-file limit (tests lower it to what desktops have). False when refused.
bool set_soft_open_file_limit(std::uint64_t soft);

}  // namespace fernwick::platform
