/*
 * Computes SHA-1, SHA-256 and SHA-512 digests through OpenSSL's EVP interface and compares
 * hexadecimal digests. Each hash object owns one context: its constructor sets it up for one
 * algorithm, updates feed bytes in order, and the final call turns the result into text. The
 * one-shot helpers and the file reader run that same sequence on a local object. A hash that was
 * moved from has no state left, so it may only be assigned to or destroyed.
 */
#include "net/http/sha1.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

#include <openssl/evp.h>

namespace fernwick::net::http {
namespace {

/// A digest context of `algorithm`; throws naming it when the library lacks it.
EVP_MD_CTX* new_context(const EVP_MD* algorithm, const char* name) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Freeing a null context does nothing, so one branch serves both a failed allocation and a
  // refused algorithm.
  if (!context || EVP_DigestInit_ex(context, algorithm, nullptr) != 1) {
    EVP_MD_CTX_free(context);
    throw std::runtime_error(std::string(name) + " is not available");
  }
  return context;
}

std::string finish_hex(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Finalising closes the context: it takes no further updates, and a digest can be drawn from it
  // once.
  EVP_DigestFinal_ex(context, digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0x3A gives "3", then "a".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

// Frees the context when a hash object goes, and also when its constructor throws, since the
// pointer is then still null.
struct DigestState {
  EVP_MD_CTX* context = nullptr;
  ~DigestState() { EVP_MD_CTX_free(context); }
};

}  // namespace

struct Sha1::State : DigestState {};
struct Sha256::State : DigestState {};
struct Sha512::State : DigestState {};

Sha1::Sha1() : state_(std::make_unique<State>()) {
  state_->context = new_context(EVP_sha1(), "SHA-1");
}

// Defaulted here because destroying the unique_ptr needs the complete State, which the header only
// declares.
Sha1::~Sha1() = default;
Sha1::Sha1(Sha1&&) noexcept = default;
Sha1& Sha1::operator=(Sha1&&) noexcept = default;

void Sha1::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha1::hex_digest() { return finish_hex(state_->context); }

std::string sha1_hex(std::string_view bytes) {
  Sha1 hash;
  hash.update(bytes);
  return hash.hex_digest();
}

bool digest_matches(std::string_view computed, std::string_view published) {
  return computed.size() == published.size() &&
         std::equal(computed.begin(), computed.end(), published.begin(), [](char a, char b) {
           // Only the published side is folded, so "AB" there matches a computed "ab" but not the
           // other way round.
           return a == (b >= 'A' && b <= 'F' ? static_cast<char>(b - 'A' + 'a') : b);
         });
}

std::optional<std::string> sha1_of_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Sha1 hash;
  std::array<char, 1 << 16> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    // The last read usually comes up short and fails the stream, yet its bytes still count: 100000
    // bytes arrive as 65536 and then 34464.
    if (in.gcount() > 0) hash.update({buffer.data(), static_cast<std::size_t>(in.gcount())});
  }
  // Reaching the end also sets the fail bit, so only the bad bit tells a read error from a normal
  // finish.
  if (in.bad()) return std::nullopt;
  return hash.hex_digest();
}

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = new_context(EVP_sha256(), "SHA-256");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() { return finish_hex(state_->context); }

std::string sha256_hex(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.hex_digest();
}

Sha512::Sha512() : state_(std::make_unique<State>()) {
  state_->context = new_context(EVP_sha512(), "SHA-512");
}

Sha512::~Sha512() = default;
Sha512::Sha512(Sha512&&) noexcept = default;
Sha512& Sha512::operator=(Sha512&&) noexcept = default;

void Sha512::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha512::hex_digest() { return finish_hex(state_->context); }

}  // namespace fernwick::net::http
