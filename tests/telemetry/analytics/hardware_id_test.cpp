#include "telemetry/analytics/hardware_id.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::analytics {
namespace {

// Expected digests computed independently: printf '%s' "<id><cores>" |
// openssl dgst -sha256 -hmac fw-device-id
TEST(HardwareId, IsTheHmacOfTheMachineIdAndThePhysicalCoreCount) {
  const std::expected<std::string, std::string> machine("abcdef0123456789abcdef0123456789");
  EXPECT_EQ(hardware_id(machine, 2, "fw-device-id"),
            "8e6b66bcf852418511e7780f935934e17edc91d130c7c0811afdb057df8a36ea");
  EXPECT_EQ(hardware_id(machine, 4, "fw-device-id"),
            "29f89e351ebffdae48e2ad91103924cf1473a56a8d00b627b59556a2b0444ae7");
  const std::expected<std::string, std::string> missing(
      std::unexpected(std::string("/etc/machine-id cannot be read")));
  EXPECT_EQ(hardware_id(missing, 2, "fw-device-id").error(),
            "failed to build HWID: /etc/machine-id cannot be read");
}

}  // namespace
}  // namespace fernwick::telemetry::analytics
