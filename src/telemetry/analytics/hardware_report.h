#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware_facts.h"
#include "serde/enum.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::telemetry::analytics {

/// The vendor of a graphics adapter, from its PCI vendor id.
enum class GpuVendor : std::uint8_t { kNvidia, kAmd, kIntel, kApple, kOther, kUnknown };

/// One graphics adapter as the choice rule sees it.
struct GpuAdapter {
  std::string name = "Unknown";
  std::uint64_t memory_mib = 0;
  bool is_software = true;
  GpuVendor vendor = GpuVendor::kUnknown;
};

struct CpuReport {
  std::string type;
  std::string name;
  std::uint64_t cores = 0;
  std::uint64_t frequency = 0;
};

struct GpuReport {
  GpuVendor type = GpuVendor::kUnknown;
  std::string name;
  std::uint64_t memory = 0;
};

struct DriveSpaceReport {
  std::uint64_t total = 0;
  std::uint64_t free = 0;
};

/// The hardware of the start event; sizes in MiB, `ram` as decimal text.
struct HardwareReport {
  CpuReport cpu;
  GpuReport gpu;
  DriveSpaceReport drive_space;
  std::string ram;
};

/// "INTEL" for "GenuineIntel", "AMD" for "AuthenticAMD", otherwise "Unknown" (exact bytes).
std::string cpu_type(std::string_view vendor_id);

GpuVendor gpu_vendor(std::uint16_t pci_vendor_id);

/// The main adapter: among the hardware ones the most memory, a non-Intel one before an Intel
/// one of equal memory, the later one on a full tie; the first when all are software; the
/// default adapter when there is none.
GpuAdapter choose_adapter(const std::vector<GpuAdapter>& adapters);

/// The display adapters of the PCI bus as the choice rule sees them (logged under
/// "Fernwick::analytics::gpu" when there is none).
GpuAdapter detect_gpus(const platform::HardwareSources& sources);

/// "{name} {version}", "Unknown" for a missing name, the name alone without a version.
std::string os_description(const std::string& name, const std::string& version);

/// Byte counts to whole MiB.
constexpr std::uint64_t to_mib(std::uint64_t bytes) { return bytes >> 20; }

}  // namespace fernwick::telemetry::analytics

template <>
struct fernwick::serde::Enum<fernwick::telemetry::analytics::GpuVendor> {
  using V = fernwick::telemetry::analytics::GpuVendor;
  static constexpr auto variants = std::array{
      variant(V::kNvidia, "NVIDIA"), variant(V::kAmd, "AMD"),     variant(V::kIntel, "INTEL"),
      variant(V::kApple, "APPLE"),   variant(V::kOther, "OTHER"), variant(V::kUnknown, "UNKNOWN")};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::analytics::CpuReport> {
  using T = fernwick::telemetry::analytics::CpuReport;
  static constexpr std::string_view name = "CpuReport";
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("name", &T::name), field("cores", &T::cores),
                 field("frequency", &T::frequency)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::analytics::GpuReport> {
  using T = fernwick::telemetry::analytics::GpuReport;
  static constexpr std::string_view name = "GpuReport";
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("name", &T::name), field("memory", &T::memory)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::analytics::DriveSpaceReport> {
  using T = fernwick::telemetry::analytics::DriveSpaceReport;
  static constexpr std::string_view name = "DriveSpaceReport";
  static constexpr auto fields = std::tuple{field("total", &T::total), field("free", &T::free)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::analytics::HardwareReport> {
  using T = fernwick::telemetry::analytics::HardwareReport;
  static constexpr std::string_view name = "HardwareReport";
  static constexpr auto fields =
      std::tuple{field("cpu", &T::cpu), field("gpu", &T::gpu), field("driveSpace", &T::drive_space),
                 field("ram", &T::ram)};
};
