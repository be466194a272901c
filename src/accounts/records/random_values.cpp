/*
 * Draws random bytes from OpenSSL and shapes sixteen of them into a UUID. A generator failure
 * leaves as an exception, so no caller receives unfilled bytes.
 */
#include "accounts/records/random_values.h"

#include <openssl/rand.h>

#include "core/error.h"

namespace fernwick::accounts::records {

std::vector<unsigned char> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    throw Error("The system's random generator failed");
  }
  return bytes;
}

serde::Uuid random_uuid() {
  const std::vector<unsigned char> bytes = random_bytes(16);
  serde::Uuid id;
  for (std::size_t i = 0; i < 16; ++i) id.bytes[i] = bytes[i];
  // The high half becomes the version: 0xAB turns into 0x4B.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  // The top two bits become 10, the variant: 0xFF turns into 0xBF.
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

}  // namespace fernwick::accounts::records
