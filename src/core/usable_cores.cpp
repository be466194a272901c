#include "core/usable_cores.h"

#include <sched.h>

#include <cerrno>
#include <thread>

namespace fernwick {

unsigned usable_cores() {
  // A mask as large as the kernel's: on a machine of more than CPU_SETSIZE processors a smaller
  // one is refused with EINVAL.
  for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
    cpu_set_t* cores = CPU_ALLOC(size);
    if (cores == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, cores);
    const bool read = sched_getaffinity(0, bytes, cores) == 0;
    const int failure = read ? 0 : errno;
    const int count = read ? CPU_COUNT_S(bytes, cores) : 0;
    CPU_FREE(cores);
    if (read) return count > 0 ? static_cast<unsigned>(count) : 1u;
    if (failure != EINVAL) break;
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1u;
}

}  // namespace fernwick
