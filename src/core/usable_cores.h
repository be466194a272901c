#pragma once

namespace fernwick {

/// The processor cores the calling thread may run on (its affinity mask, which `taskset` and
/// cgroup cpusets narrow), at least one: what every thread count of the process is sized by,
/// rather than the cores the machine has.
unsigned usable_cores();

}  // namespace fernwick
