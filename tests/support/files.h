#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::test {

/// A fresh, empty folder under the system's temporary folder, removed with everything in it when
/// the object goes (also when a test left parts of it read-only).
class TempFolder {
 public:
  /// The folder's name starts with `prefix` and ends in random characters.
  explicit TempFolder(std::string_view prefix = "fernwick-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// path() / `name`.
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const {
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

/// The whole contents of a file, byte for byte. Throws std::runtime_error naming the file when it
/// cannot be read, so that a missing file never passes for an empty one.
std::string read_file(const std::filesystem::path& path);

/// Writes `bytes` as the whole file, creating missing parent folders. Throws std::runtime_error
/// naming the file when it cannot be written.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fernwick::test
