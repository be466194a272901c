#include "platform/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ with glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fernwick::platform {

void release_freed_memory_promptly() {
#if defined(__GLIBC__)
  ::mallopt(M_MXFAST, 0);
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

void return_freed_memory() {
  // Instrumented, AddressSanitizer allocates and glibc's allocator is never set up: its trim
  // would set it up, and two trims at once race on that and crash.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  ::malloc_trim(0);
#endif
}

}  // namespace fernwick::platform
