#include "shell/bridge_secret.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

#include "core/error.h"

namespace fernwick::shell {

std::string generate_secret() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw Error("Failed to generate the bridge secret: the random generator failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return hex;
}

bool secret_matches(std::string_view presented, std::string_view secret) {
  // The length of the secret is public (always 64), so only the content is compared in
  // constant time.
  if (presented.size() != secret.size() || secret.empty()) return false;
  return CRYPTO_memcmp(presented.data(), secret.data(), secret.size()) == 0;
}

}  // namespace fernwick::shell
