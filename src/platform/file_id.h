#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace fernwick::platform {

/// What names one file or folder on this machine, whatever the path it is reached by.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileId&) const = default;
};

/// The identity of what `path` names, following links; nothing when it cannot be looked at.
std::optional<FileId> file_id(const std::filesystem::path& path);

}  // namespace fernwick::platform
