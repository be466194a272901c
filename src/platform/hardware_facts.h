#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fernwick::platform {

/// Where the hardware facts are read; tests point them at seeded folders.
struct HardwareSources {
  std::filesystem::path cpuinfo = "/proc/cpuinfo";
  std::filesystem::path mounts = "/proc/self/mounts";
  std::filesystem::path pci_devices = "/sys/bus/pci/devices";
  /// The PCI name database; adapters are named by their ids when it is missing.
  std::vector<std::filesystem::path> pci_ids = {"/usr/share/misc/pci.ids",
                                                "/usr/share/hwdata/pci.ids"};
  std::filesystem::path machine_id = "/etc/machine-id";
};

/// The processors as /proc/cpuinfo lists them.
struct CpuFacts {
  std::string brand;      ///< "model name" of the first logical processor
  std::string vendor_id;  ///< "vendor_id" of the first logical processor
  std::uint64_t mhz = 0;  ///< "cpu MHz" of the first logical processor, whole
  std::uint64_t logical = 0;
  /// Distinct (physical id, core id) pairs; the logical count when the file has none.
  std::uint64_t physical_cores = 0;
};

/// None when the file lists no processor (or cannot be read).
std::optional<CpuFacts> read_cpu_facts(const std::filesystem::path& cpuinfo);

/// Sizes summed over the mounted block devices (each device once; loop devices are images,
/// not drives). A mount that cannot be measured or whose size is zero is left out.
struct DiskSpace {
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;
};
DiskSpace mounted_disk_space(const std::filesystem::path& mounts);

/// One PCI display controller (class 0x03).
struct DisplayAdapter {
  std::uint16_t vendor_id = 0;
  std::uint16_t device_id = 0;
  std::string name;
  /// mem_info_vram_total where the driver publishes it, else 0.
  std::uint64_t vram_bytes = 0;
};
/// The display controllers in the order of their PCI addresses.
std::vector<DisplayAdapter> read_display_adapters(const HardwareSources& sources);

/// The machine's id (/etc/machine-id, trimmed), or why it cannot be read.
std::expected<std::string, std::string> read_machine_id(const std::filesystem::path& path);

}  // namespace fernwick::platform
