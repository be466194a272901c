#include "telemetry/analytics/hardware_report.h"

#include <gtest/gtest.h>

#include "seeded_machine.h"
#include "serde/json.h"
#include "support/log_capture.h"

namespace fernwick::telemetry::analytics {
namespace {

TEST(HardwareReport, ProcessorTypeIsReadFromTheExactVendorId) {
  const std::pair<const char*, const char*> cases[] = {
      {"GenuineIntel", "INTEL"},   {"AuthenticAMD", "AMD"},     {"HygonGenuine", "Unknown"},
      {"genuineintel", "Unknown"}, {"CentaurHauls", "Unknown"}, {"", "Unknown"},
      {"GenuineIntel ", "Unknown"}};
  for (const auto& [vendor, type] : cases) EXPECT_EQ(cpu_type(vendor), type) << vendor;
}

TEST(HardwareReport, TheMainAdapterFollowsTheChoiceRule) {
  const auto hw = [](std::string name, std::uint64_t mib, GpuVendor vendor) {
    return GpuAdapter{std::move(name), mib, false, vendor};
  };
  const auto sw = [](std::string name) {
    return GpuAdapter{std::move(name), 0, true, GpuVendor::kOther};
  };
  struct Case {
    const char* what;
    std::vector<GpuAdapter> adapters;
    const char* chosen;
  };
  const Case cases[] = {
      {"most memory",
       {hw("small", 512, GpuVendor::kAmd), hw("big", 8192, GpuVendor::kNvidia)},
       "big"},
      {"equal memory: not Intel, Intel first",
       {hw("intel", 2048, GpuVendor::kIntel), hw("nvidia", 2048, GpuVendor::kNvidia)},
       "nvidia"},
      {"equal memory: not Intel, Intel last",
       {hw("nvidia", 2048, GpuVendor::kNvidia), hw("intel", 2048, GpuVendor::kIntel)},
       "nvidia"},
      {"full tie: the later one",
       {hw("first", 0, GpuVendor::kAmd), hw("second", 0, GpuVendor::kNvidia)},
       "second"},
      {"hardware without memory beats the software renderer",
       {sw("Basic Render Driver"), hw("gpu", 0, GpuVendor::kIntel)},
       "gpu"},
      {"all software: the first", {sw("one"), sw("two")}, "one"},
      {"none: the default", {}, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_adapter(c.adapters).name, c.chosen) << c.what;
  const GpuAdapter none = choose_adapter({});
  EXPECT_EQ(none.memory_mib, 0u);
  EXPECT_EQ(none.vendor, GpuVendor::kUnknown);
}

TEST(HardwareReport, VendorIdsAndTheirTexts) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0x10DE, "\"NVIDIA\""}, {0x1002, "\"AMD\""},   {0x1022, "\"AMD\""}, {0x8086, "\"INTEL\""},
      {0x106B, "\"APPLE\""},  {0x1AF4, "\"OTHER\""}, {0, "\"UNKNOWN\""}};
  for (const auto& [id, text] : cases) EXPECT_EQ(serde::to_json(gpu_vendor(id)), text) << id;
}

TEST(HardwareReport, DetectsTheSeededAdaptersAndReportsNoneWhenThereIsNone) {
  test::SeededMachine machine;
  const GpuAdapter chosen = detect_gpus(machine.sources);
  EXPECT_EQ(chosen.name, "GA104 [GeForce RTX 3070]");
  EXPECT_EQ(chosen.memory_mib, 8192u);
  EXPECT_EQ(chosen.vendor, GpuVendor::kNvidia);
  machine.sources.pci_devices = machine.folder / "no-bus";
  test::LogCapture logs;
  EXPECT_EQ(detect_gpus(machine.sources).name, "Unknown");
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].target, "Fernwick::analytics::gpu");
  EXPECT_EQ(logs.records()[0].text, "analytics: the PCI bus lists no graphics adapters");
}

TEST(HardwareReport, OperatingSystemText) {
  struct Case {
    const char* name;
    const char* version;
    const char* text;
  };
  const Case cases[] = {
      {"Debian GNU/Linux", "12 (6.1.0-18-amd64)", "Debian GNU/Linux 12 (6.1.0-18-amd64)"},
      {"", "12 (6.1.0)", "Unknown 12 (6.1.0)"},
      {" ", "", "Unknown"},
      {"Arch Linux", "", "Arch Linux"},
      {"Arch Linux", "6.7.1-arch1-1", "Arch Linux 6.7.1-arch1-1"}};
  for (const auto& c : cases) EXPECT_EQ(os_description(c.name, c.version), c.text);
  EXPECT_EQ(to_mib(17102725120u), 16310u);
  EXPECT_EQ(to_mib(8ull << 30), 8192u);
}

}  // namespace
}  // namespace fernwick::telemetry::analytics
