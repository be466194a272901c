#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fernwick::test {

/// One entry of a ZIP built for a test.
struct ZipMember {
  enum class Kind { File, Directory, Symlink };
  std::string name;
  std::string content;  ///< file content, or the link's target
  Kind kind = Kind::File;
  /// A file of this many zero bytes after `content`, streamed into the writer: a bomb costs the
  /// test a few KiB on disk and no more memory.
  std::uint64_t zeros = 0;
};

/// Writes a deflated ZIP with these entries through libarchive's writer, names exactly as given.
void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& entries);

/// Replaces every occurrence of `from` in the file's bytes with `to` (same length): turns a
/// harmless name written by write_zip into one no writer would produce, such as one with a NUL.
void patch_bytes(const std::filesystem::path& path, const std::string& from, const std::string& to);

}  // namespace fernwick::test
