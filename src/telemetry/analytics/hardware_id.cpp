/*
 * Derives a device id by hashing the machine id and core count with a key, so equal inputs give
 * equal ids; a missing machine id or a failed HMAC comes back as an error text.
 */
#include "telemetry/analytics/hardware_id.h"

#include <array>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace fernwick::telemetry::analytics {

std::expected<std::string, std::string> hardware_id(
    const std::expected<std::string, std::string>& machine_id, std::uint64_t physical_cores,
    std::string_view key) {
  if (!machine_id) return std::unexpected("failed to build HWID: " + machine_id.error());
  // Machine id "ab12" with 8 cores gives the message "ab128"; another order or number format would
  // change the id.
  const std::string message = *machine_id + std::to_string(physical_cores);
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
           &length) == nullptr) {
    return std::unexpected(std::string("failed to build HWID: HMAC failed"));
  }
  std::string hex;
  // Two digits per byte keep leading zeros: 0x0a becomes "0a".
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace fernwick::telemetry::analytics
