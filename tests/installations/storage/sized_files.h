#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace fernwick::test {

/// A file of `size` bytes of filler, written as write_file writes.
inline void write_file_of_size(const std::filesystem::path& path, std::size_t size) {
  write_file(path, std::string(size, 'x'));
}

}  // namespace fernwick::test
