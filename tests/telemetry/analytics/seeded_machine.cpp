#include "seeded_machine.h"

namespace fernwick::test {

SeededMachine::SeededMachine() {
  std::string cpuinfo;
  for (int processor = 0; processor < 4; ++processor) {
    cpuinfo += "processor\t: " + std::to_string(processor) +
               "\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-10400 CPU @ "
               "2.90GHz\ncpu MHz\t\t: 2904.000\nphysical id\t: 0\ncore id\t\t: " +
               std::to_string(processor / 2) + "\n\n";
  }
  write_file(folder / "cpuinfo", cpuinfo);
  write_file(folder / "mounts", "proc /proc proc rw 0 0\n");
  const auto pci = folder / "pci";
  write_file(pci / "0000:00:02.0/class", "0x030000\n");
  write_file(pci / "0000:00:02.0/vendor", "0x8086\n");
  write_file(pci / "0000:00:02.0/device", "0x9bc8\n");
  write_file(pci / "0000:01:00.0/class", "0x030000\n");
  write_file(pci / "0000:01:00.0/vendor", "0x10de\n");
  write_file(pci / "0000:01:00.0/device", "0x2484\n");
  write_file(pci / "0000:01:00.0/mem_info_vram_total", "8589934592\n");
  write_file(folder / "pci.ids", "10de  NVIDIA Corporation\n\t2484  GA104 [GeForce RTX 3070]\n");
  write_file(folder / "machine-id", "abcdef0123456789abcdef0123456789\n");
  sources.cpuinfo = folder / "cpuinfo";
  sources.mounts = folder / "mounts";
  sources.pci_devices = pci;
  sources.pci_ids = {folder / "pci.ids"};
  sources.machine_id = folder / "machine-id";
}

}  // namespace fernwick::test
