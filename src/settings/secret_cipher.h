#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace fernwick::settings {

/// A 256-bit key of the encrypted secret file.
using SecretKey = std::array<unsigned char, 32>;

/// A fresh key from the system's cryptographic random source.
SecretKey generate_secret_key();

/// Encrypts `plain` with AES-256-GCM under `key`, binding the ciphertext to `entry` as
/// associated data so a sealed value cannot be moved to another entry. The result is
/// base64 of nonce (12 bytes), ciphertext and tag (16 bytes).
std::string seal_secret(const SecretKey& key, std::string_view entry, std::string_view plain);

/// Reverses `seal_secret`; throws SecretStoreError when the text is malformed or the tag does
/// not verify (a different key, another entry's value, or tampering).
std::string open_secret(const SecretKey& key, std::string_view entry, std::string_view sealed);

}  // namespace fernwick::settings
