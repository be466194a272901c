#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fernwick::telemetry::updater {

/// A minisign public key: its 8-byte id and the Ed25519 key.
struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

/// Reads the configured key: the base64 text of a minisign public-key file (its untrusted
/// comment line and its key line), the file's text itself, or its key line alone. Fails for an
/// empty or malformed key or one of another algorithm.
std::expected<MinisignPublicKey, std::string> parse_public_key(std::string_view configured);

/// What a signature that verified vouches for besides the file.
struct VerifiedSignature {
  std::string trusted_comment;
};

/// Checks `message` against a minisign signature given as the .minisig text or as its base64:
/// the key id, the signature over the file (Ed) or over its BLAKE2b-512 digest (ED), and the
/// global signature over the signature and the trusted comment. Fails with the reason.
std::expected<VerifiedSignature, std::string> verify_minisign(std::string_view message,
                                                              std::string_view signature,
                                                              const MinisignPublicKey& key);

}  // namespace fernwick::telemetry::updater
