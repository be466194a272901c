#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::net::http {

/// SHA-1 computed piece by piece, for checking downloads while they arrive.
class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(Sha1&&) noexcept;
  Sha1& operator=(Sha1&&) noexcept;

  void update(std::string_view bytes);
  /// The digest of everything fed so far as 40 lower-case hexadecimal digits; ends the hash.
  std::string hex_digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The SHA-1 of `bytes` as 40 lower-case hexadecimal digits.
std::string sha1_hex(std::string_view bytes);

/// The SHA-1 of the file's contents, read in 64 KiB blocks, as 40 lower-case hexadecimal digits;
/// nothing when the file cannot be opened or read to its end. Blocking.
std::optional<std::string> sha1_of_file(const std::filesystem::path& path);

/// Whether a digest computed here (lower-case hexadecimal) is the one a service published, whose
/// hexadecimal digits may come in either case.
bool digest_matches(std::string_view computed, std::string_view published);

/// SHA-256 computed piece by piece, for files trusted only with their pinned digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::string_view bytes);
  /// The digest of everything fed so far as 64 lower-case hexadecimal digits; ends the hash.
  std::string hex_digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

/// SHA-512 computed piece by piece, for downloads whose service publishes only that digest.
class Sha512 {
 public:
  Sha512();
  ~Sha512();
  Sha512(Sha512&&) noexcept;
  Sha512& operator=(Sha512&&) noexcept;

  void update(std::string_view bytes);
  /// The digest of everything fed so far as 128 lower-case hexadecimal digits; ends the hash.
  std::string hex_digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fernwick::net::http
