/*
 * Turns raw hardware facts into the values that the start event reports. Display adapters found on
 * the PCI bus become GpuAdapter records with a mapped vendor and memory in MiB, and the choice
 * rule then reduces them to one. The processor vendor and the system description are plain text
 * mappings. Nothing is kept between calls.
 */
#include "telemetry/analytics/hardware_report.h"

#include <fmt/format.h>

#include "core/log.h"

namespace fernwick::telemetry::analytics {

std::string cpu_type(std::string_view vendor_id) {
  if (vendor_id == "GenuineIntel") return "INTEL";
  if (vendor_id == "AuthenticAMD") return "AMD";
  return "Unknown";
}

GpuVendor gpu_vendor(std::uint16_t pci_vendor_id) {
  switch (pci_vendor_id) {
    case 0x10DE: return GpuVendor::kNvidia;
    case 0x1002:
    case 0x1022: return GpuVendor::kAmd;
    case 0x8086: return GpuVendor::kIntel;
    case 0x106B: return GpuVendor::kApple;
    // A zero id counts as unknown, whereas a nonzero id without a case of its own is reported as
    // other.
    case 0: return GpuVendor::kUnknown;
    default: return GpuVendor::kOther;
  }
}

GpuAdapter choose_adapter(const std::vector<GpuAdapter>& adapters) {
  const GpuAdapter* chosen = nullptr;
  for (const GpuAdapter& adapter : adapters) {
    if (adapter.is_software) continue;
    // More memory wins whatever the vendor, so the vendor test below decides only between equal
    // sizes.
    if (chosen == nullptr || adapter.memory_mib > chosen->memory_mib) {
      chosen = &adapter;
      continue;
    }
    if (adapter.memory_mib < chosen->memory_mib) continue;
    const bool intel = adapter.vendor == GpuVendor::kIntel;
    const bool chosen_intel = chosen->vendor == GpuVendor::kIntel;
    // With 8192 MiB each, a non-Intel adapter wins over an Intel one in either order; two of the
    // same kind leave the later one.
    if (intel && !chosen_intel) continue;
    chosen = &adapter;  // a non-Intel one over an Intel one, else the later one
  }
  if (chosen != nullptr) return *chosen;
  if (!adapters.empty()) return adapters.front();
  return GpuAdapter{};
}

GpuAdapter detect_gpus(const platform::HardwareSources& sources) {
  std::vector<GpuAdapter> adapters;
  for (const auto& found : platform::read_display_adapters(sources)) {
    GpuAdapter adapter;
    // An unnamed adapter with ids 0x10de and 0x2684 is shown as "PCI 10de:2684".
    adapter.name = found.name.empty()
                       ? fmt::format("PCI {:04x}:{:04x}", found.vendor_id, found.device_id)
                       : found.name;
    adapter.memory_mib = to_mib(found.vram_bytes);
    adapter.is_software = false;  // a PCI display controller is hardware
    adapter.vendor = gpu_vendor(found.vendor_id);
    adapters.push_back(std::move(adapter));
  }
  if (adapters.empty()) {
    log::logger("analytics::gpu").warn("analytics: the PCI bus lists no graphics adapters");
  }
  return choose_adapter(adapters);
}

std::string os_description(const std::string& name, const std::string& version) {
  const auto blank = [](const std::string& text) {
    // True for empty text as well as for whitespace alone, so name " " with version "12" gives
    // "Unknown 12".
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
  };
  const std::string shown = blank(name) ? "Unknown" : name;
  return blank(version) ? shown : shown + " " + version;
}

}  // namespace fernwick::telemetry::analytics
