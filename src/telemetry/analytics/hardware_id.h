#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fernwick::telemetry::analytics {

/// The device id: HMAC-SHA-256 under `key` of the machine id followed by the physical core
/// count in decimal, as 64 lower-case hexadecimal digits. Fails with "failed to build HWID: {}"
/// when the machine id is missing.
std::expected<std::string, std::string> hardware_id(
    const std::expected<std::string, std::string>& machine_id, std::uint64_t physical_cores,
    std::string_view key);

}  // namespace fernwick::telemetry::analytics
