#pragma once

#include <cstddef>

#include <archive.h>

namespace fernwick::archive {

/// The size of the blocks an archive is read in.
inline constexpr std::size_t kBlockSize = 64 * 1024;

/// Frees a libarchive read handle (the deleter of its unique_ptr).
struct ArchiveFree {
  void operator()(struct archive* handle) const { archive_read_free(handle); }
};

}  // namespace fernwick::archive
