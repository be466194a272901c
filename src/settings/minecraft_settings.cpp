/*
 * Derives the default Java memory from the machine's physical memory.
 */
#include "settings/minecraft_settings.h"

#include <algorithm>

#include "platform/system_info.h"

namespace fernwick::settings {

std::int32_t java_memory_mib_for(std::uint64_t total_bytes) {
  // With 6 GiB, 6144 MiB halves to 3072; with 16 GiB, 8192 is cut to 4096.
  const std::uint64_t half_mib = total_bytes / 1048576 / 2;
  return static_cast<std::int32_t>(std::clamp<std::uint64_t>(half_mib, 1024, 4096));
}

std::int32_t default_java_memory_mib() {
  return java_memory_mib_for(platform::total_memory_bytes());
}

}  // namespace fernwick::settings
