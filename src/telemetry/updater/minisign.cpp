/*
 * Decodes minisign keys and signatures and checks a message against them with libsodium. Both
 * inputs may arrive as plain text or wrapped once more in base64, so each is first brought to its
 * text form, split into lines and decoded to fixed-size byte blocks. Verification takes the key
 * that parse_public_key returned and goes from cheap format and key id checks to two Ed25519
 * checks, and the trusted comment is handed back only after both succeed.
 */
#include "telemetry/updater/minisign.h"

#include <cstring>
#include <optional>
#include <vector>

#include <sodium.h>

#include "util/text/utf8.h"

namespace fernwick::telemetry::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// Decodes standard padded base64 and skips blanks and line breaks inside it. Decoded data is never
// longer than its base64 text, so a buffer of the text's size is enough and is cut to the real
// length afterwards. With no end pointer passed, libsodium also fails on leftover characters, so a
// half-readable text gives none.
std::optional<std::string> from_base64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The views point into the caller's text, which must outlive them unchanged. A final line break
// adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  return util::text::trim_unicode_whitespace(text);
}

// The static runs sodium_init once, even with several threads calling. It returns 1 when the
// library was already initialised, so only a negative result is a failure.
bool init_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_public_key(std::string_view configured) {
  configured = trimmed(configured);
  if (configured.empty()) return std::unexpected("the update public key is not configured");
  std::string file(configured);
  // A bare key line is valid base64 too, but decodes to binary that lacks the comment prefix. In
  // that case the configured text is kept and read as the key line below.
  if (!configured.starts_with(kUntrusted)) {
    auto decoded = from_base64(configured);
    if (decoded && decoded->starts_with(kUntrusted)) file = *decoded;
  }
  std::string_view key_line = file;
  if (file.starts_with(kUntrusted)) {
    const auto lines = lines_of(file);
    if (lines.size() < 2) return std::unexpected("the update public key has no key line");
    key_line = lines[1];
  }
  // The block is 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key, hence the
  // copies from offsets 2 and 10.
  const auto key = from_base64(trimmed(key_line));
  if (!key || key->size() != 2 + 8 + 32) {
    return std::unexpected("the update public key is not a minisign public key");
  }
  if (key->compare(0, 2, "Ed") != 0) {
    return std::unexpected("the update public key is of an unknown algorithm");
  }
  MinisignPublicKey parsed;
  std::memcpy(parsed.key_id.data(), key->data() + 2, 8);
  std::memcpy(parsed.key.data(), key->data() + 10, 32);
  return parsed;
}

std::expected<VerifiedSignature, std::string> verify_minisign(std::string_view message,
                                                              std::string_view signature,
                                                              const MinisignPublicKey& key) {
  if (!init_sodium()) return std::unexpected("the signature library cannot start");
  std::string text(trimmed(signature));
  if (!text.starts_with(kUntrusted)) {
    auto decoded = from_base64(text);
    if (!decoded || !decoded->starts_with(kUntrusted)) {
      return std::unexpected("the signature is not a minisign signature");
    }
    text = *decoded;
  }
  const auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) {
    return std::unexpected("the signature is not a minisign signature");
  }
  const auto signature_bytes = from_base64(trimmed(lines[1]));
  const auto global = from_base64(trimmed(lines[3]));
  if (!signature_bytes || signature_bytes->size() != 2 + 8 + 64 || !global ||
      global->size() != 64) {
    return std::unexpected("the signature is not a minisign signature");
  }
  const std::string algorithm = signature_bytes->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") {
    return std::unexpected("the signature uses an unknown algorithm");
  }
  if (std::memcmp(signature_bytes->data() + 2, key.key_id.data(), 8) != 0) {
    return std::unexpected("the signature was made with another key");
  }
  // The 64 signature bytes follow the 2 algorithm and 8 key id bytes, within the 74 checked above.
  const auto* sig = reinterpret_cast<const unsigned char*>(signature_bytes->data() + 10);
  std::string signed_bytes(message);
  // For "ED" the signature covers the 64-byte digest instead of the message, so the digest takes
  // the message's place in the check below.
  if (algorithm == "ED") {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    signed_bytes.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                                  signed_bytes.size(), key.key.data()) != 0) {
    return std::unexpected("the signature does not match the file");
  }
  // The trusted comment is covered by its own signature over the file's signature and it.
  std::string global_message(reinterpret_cast<const char*>(sig), 64);
  // kTrusted ends with a space, so the signed comment starts right after it; one character more or
  // less here would make the check below fail.
  const std::string_view trusted_comment = lines[2].substr(kTrusted.size());
  global_message += trusted_comment;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(global_message.data()),
                                  global_message.size(), key.key.data()) != 0) {
    return std::unexpected("the trusted comment of the signature was altered");
  }
  return VerifiedSignature{std::string(trusted_comment)};
}

}  // namespace fernwick::telemetry::updater
