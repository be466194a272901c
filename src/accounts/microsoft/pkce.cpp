/*
 * Makes the random verifier, its challenge and the state value for a sign-in, all as base64url
 * text.
 */
#include "accounts/microsoft/pkce.h"

#include <array>

#include <openssl/sha.h>

#include "accounts/records/base64url.h"
#include "accounts/records/random_values.h"

namespace fernwick::accounts::microsoft {
namespace {

// The text is longer than the byte count: 16 bytes are 128 bits, at 6 bits a character 22
// characters.
std::string random_text(std::size_t bytes) {
  const auto raw = records::random_bytes(bytes);
  return records::base64url(
      std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

}  // namespace

std::string s256_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return records::base64url(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Pkce new_pkce() {
  Pkce pkce;
  pkce.verifier = random_text(32);
  // Must follow the verifier's assignment, as it hashes that text.
  pkce.challenge = s256_challenge(pkce.verifier);
  return pkce;
}

std::string new_state() { return random_text(16); }

}  // namespace fernwick::accounts::microsoft
