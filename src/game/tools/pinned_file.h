#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::game::tools {

/// A file fetched from a fixed address and trusted only when its SHA-256 is the pinned one.
struct PinnedFile {
  std::string url;
  /// 64 lower-case hexadecimal digits. Empty: no pin is known, and no copy is ever trusted.
  std::string sha256;
};

/// The SHA-256 of the file's content; none when it cannot be read. Blocking.
std::optional<std::string> file_sha256(const std::filesystem::path& path);

/// Whether `bytes` are the pinned file.
bool matches_pin(std::string_view bytes, const PinnedFile& pin);

/// Whether the file at `path` is the pinned file. Blocking.
bool file_matches_pin(const std::filesystem::path& path, const PinnedFile& pin);

}  // namespace fernwick::game::tools
