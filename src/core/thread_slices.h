#pragma once

#include <cstdint>

namespace fernwick {

/// The first form of the kernel's sched_attr (for sched_setattr and sched_getattr, which glibc
/// declares no more than it).
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;  ///< for a SCHED_OTHER thread: the slice it asks for
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
};

/// Asks the scheduler to run the calling thread in short slices: a thread that answers in short
/// bursts then gets a core soon after it wakes instead of waiting for a busy thread's slice to
/// end. It takes no larger share of the processors (its weight and nice value stay as they are),
/// and threads it starts later run with the usual slice. A system without such slices keeps its
/// own; nothing fails.
void ask_for_short_slices();

}  // namespace fernwick
