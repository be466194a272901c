#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fernwick::test {

/// A key pair made by Debian's minisign in `folder`, and signatures made with it: the
/// independent signer the update checks are tested against.
class MinisignCli {
 public:
  /// Generates a key pair without a password in `folder`.
  explicit MinisignCli(std::filesystem::path folder);

  /// The public-key file's text (its comment line and its key line).
  [[nodiscard]] std::string public_key_file() const;
  /// The base64 of that file: the form of the launcher's setting.
  [[nodiscard]] std::string public_key_setting() const;
  /// The .minisig text of `file`: prehashed, or in the legacy form.
  [[nodiscard]] std::string sign(const std::filesystem::path& file, bool legacy = false,
                                 const std::string& trusted_comment = "fernwick update") const;

 private:
  std::filesystem::path folder_;
};

/// The base64 of `bytes`.
std::string base64(const std::string& bytes);

/// Bytes that read as an AppImage (the ELF mark and the AppImage type-2 mark), then `tail`.
std::string fake_appimage(const std::string& tail);

}  // namespace fernwick::test
