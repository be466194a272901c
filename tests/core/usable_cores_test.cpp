#include "core/usable_cores.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/io_lanes.h"
#include "core/runtime.h"

namespace fernwick {
namespace {

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// On a thread allowed `count` of the cores (as `taskset` allows a process), every count the
// process derives from the cores follows them, not the machine's: a lane per two cores (one to
// four), the runtime's workers what the lanes leave (at least two).
TEST(UsableCores, TheThreadCountsFollowTheCoresThisThreadMayRunOn) {
  const std::vector<int> cpus = allowed_cpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_EQ(usable_cores(), cpus.size());
  for (const unsigned count : {1u, 2u, 3u, 7u, 10u}) {
    if (count > cpus.size()) continue;
    SCOPED_TRACE(count);
    std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (unsigned i = 0; i < count; ++i) CPU_SET(cpus[i], &set);
      ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
      EXPECT_EQ(usable_cores(), count);
      const unsigned lanes = std::clamp(count / 2, 1u, 4u);
      EXPECT_EQ(IoLanes::default_count(), lanes);
      EXPECT_EQ(Runtime::default_worker_count(), std::max(2u, count - lanes));
    }).join();
  }
}

}  // namespace
}  // namespace fernwick
