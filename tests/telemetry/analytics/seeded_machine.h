#pragma once

#include "platform/hardware_facts.h"
#include "support/files.h"

namespace fernwick::test {

/// A machine seeded as /proc-, /sys- and /etc-like files in a temporary folder: one Intel
/// processor of 4 threads on 2 cores at 2904 MHz, an Intel and an NVIDIA display controller
/// (the NVIDIA one's memory published), no mounted drive, and a machine id.
struct SeededMachine {
  TempFolder folder;
  platform::HardwareSources sources;
  SeededMachine();
};

}  // namespace fernwick::test
