/*
 * Seals and opens single secrets as base64 text that carries everything but the key and the entry
 * name. Sealing lays out nonce, ciphertext and tag in one buffer and encodes it; opening decodes
 * the text, splits it at the same offsets and returns the plain text only once the tag has
 * verified. Every failure on the way is thrown as a SecretStoreError.
 */
#include "settings/secret_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

#include "settings/secret_store.h"

namespace fernwick::settings {
namespace {

constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() {
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw SecretStoreError("Failed to create a cipher context");
  return ctx;
}

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

std::string to_base64(const std::vector<unsigned char>& raw) {
  // Four characters for each started group of three bytes: the 28 bytes of a sealed empty secret
  // give 4 * (30 / 3) = 40. The NUL that EVP_EncodeBlock appends falls on the string's own
  // terminator.
  std::string out(4 * ((raw.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), raw.data(),
                                static_cast<int>(raw.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::vector<unsigned char> from_base64(std::string_view text) {
  if (text.size() % 4 != 0) throw SecretStoreError("Sealed secret is not base64");
  std::vector<unsigned char> out(3 * (text.size() / 4));
  const int n = EVP_DecodeBlock(out.data(), bytes(text), static_cast<int>(text.size()));
  if (n < 0) throw SecretStoreError("Sealed secret is not base64");
  // EVP_DecodeBlock counts the padding bytes as data; drop them.
  std::size_t size = static_cast<std::size_t>(n);
  // For 40 characters ending in "==" the decoder reports 30 bytes, and the two checks bring that
  // down to 28.
  if (!text.empty() && text.back() == '=') --size;
  if (text.size() > 1 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

}  // namespace

SecretKey generate_secret_key() {
  SecretKey key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    throw SecretStoreError("Failed to generate a secret key");
  }
  return key;
}

std::string seal_secret(const SecretKey& key, std::string_view entry, std::string_view plain) {
  std::vector<unsigned char> out(kNonceBytes + plain.size() + kTagBytes);
  // GCM must not see the same nonce twice under one key, so each call draws a new one; sealing the
  // same text again gives a different result.
  if (RAND_bytes(out.data(), kNonceBytes) != 1) throw SecretStoreError("Failed to make a nonce");
  auto ctx = new_context();
  int len = 0;
  // The order matters: the null output buffer marks `entry` as associated data, which has to go in
  // before the plain text, and the tag can be fetched only after the final step.
  bool ok =
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(entry), static_cast<int>(entry.size())) ==
          1 &&
      EVP_EncryptUpdate(ctx.get(), out.data() + kNonceBytes, &len, bytes(plain),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceBytes + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                          out.data() + kNonceBytes + plain.size()) == 1;
  if (!ok) throw SecretStoreError("Failed to encrypt a secret");
  return to_base64(out);
}

std::string open_secret(const SecretKey& key, std::string_view entry, std::string_view sealed) {
  std::vector<unsigned char> raw = from_base64(sealed);
  // Exactly 28 bytes is valid and opens to an empty text. Anything shorter would wrap the unsigned
  // subtraction below.
  if (raw.size() < kNonceBytes + kTagBytes) throw SecretStoreError("Sealed secret is too short");
  const std::size_t cipher_size = raw.size() - kNonceBytes - kTagBytes;
  std::string plain(cipher_size, '\0');
  auto* plain_out = reinterpret_cast<unsigned char*>(plain.data());
  auto ctx = new_context();
  int len = 0;
  // The updates fill `plain` before anything is verified; the final step compares the tag, so
  // `plain` must not be used unless the whole chain succeeds.
  bool ok =
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), raw.data()) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(entry), static_cast<int>(entry.size())) ==
          1 &&
      EVP_DecryptUpdate(ctx.get(), plain_out, &len, raw.data() + kNonceBytes,
                        static_cast<int>(cipher_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                          raw.data() + kNonceBytes + cipher_size) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), plain_out + len, &len) == 1;
  if (!ok) throw SecretStoreError("Sealed secret does not verify under the key");
  return plain;
}

}  // namespace fernwick::settings
