#include "core/thread_slices.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace fernwick {
namespace {

// The shortest slice the scheduler grants.
constexpr std::uint64_t kShortSliceNs = 100'000;
// SCHED_FLAG_RESET_ON_FORK: threads the caller starts (a pool's, when a lane is the first to
// hand it work) get the usual slice; they keep a nice value that is not below zero.
constexpr std::uint64_t kResetOnFork = 0x01;

}  // namespace

void ask_for_short_slices() {
  if (sched_getscheduler(0) != SCHED_OTHER) return;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);  // of the calling thread
  if (nice == -1 && errno != 0) return;
  SchedAttr attr{};
  attr.size = sizeof attr;
  attr.sched_policy = SCHED_OTHER;
  attr.sched_flags = kResetOnFork;
  attr.sched_nice = nice;
  attr.sched_runtime = kShortSliceNs;
  syscall(SYS_sched_setattr, 0, &attr, 0u);
}

}  // namespace fernwick
