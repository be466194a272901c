#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fernwick::game::loaders {

/// One library file an installer needs: where it comes from and where it goes below the
/// libraries folder. An empty `sha1` and a zero `size` mean "not published".
struct LibraryFile {
  std::string url;
  std::filesystem::path relative_path;
  std::string sha1;
  std::uint64_t size = 0;
  bool operator==(const LibraryFile&) const = default;
};

}  // namespace fernwick::game::loaders
