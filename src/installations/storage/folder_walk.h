#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "serde/record.h"

namespace fernwick {
class ForkJoinPool;
}

namespace fernwick::installations::storage {

/// One file directly inside a content folder.
struct StorageFileEntry {
  std::string name;  ///< File name; unrepresentable bytes become U+FFFD.
  std::string path;  ///< Full path, same treatment.
  std::uint64_t bytes = 0;

  bool operator==(const StorageFileEntry&) const = default;
};

}  // namespace fernwick::installations::storage

template <>
struct fernwick::serde::Record<fernwick::installations::storage::StorageFileEntry> {
  using T = fernwick::installations::storage::StorageFileEntry;
  static constexpr std::string_view name = "StorageFileEntry";
  static constexpr auto fields =
      std::tuple{field("name", &T::name), field("path", &T::path), field("bytes", &T::bytes)};
};

namespace fernwick::installations::storage {

/// One world folder of a saves folder.
struct StorageWorldEntry {
  std::string name;
  std::uint64_t bytes = 0;

  bool operator==(const StorageWorldEntry&) const = default;
};

}  // namespace fernwick::installations::storage

template <>
struct fernwick::serde::Record<fernwick::installations::storage::StorageWorldEntry> {
  using T = fernwick::installations::storage::StorageWorldEntry;
  static constexpr std::string_view name = "StorageWorldEntry";
  static constexpr auto fields = std::tuple{field("name", &T::name), field("bytes", &T::bytes)};
};

namespace fernwick::installations::storage {

/// Size in bytes of the tree under `folder`, following links to files and folders. 0 when the
/// folder cannot be listed; failed entries and broken links count 0. Subfolders are measured in
/// parallel on `pool`. A link back to a folder already on the path being measured is not
/// entered, so link cycles end.
std::uint64_t dir_size(const std::filesystem::path& folder, ForkJoinPool& pool);

/// The files (following links) directly inside `folder` whose names do not begin with ".", in
/// listing order. Empty when the folder cannot be listed; subfolders are left out.
std::vector<StorageFileEntry> list_folder_files(const std::filesystem::path& folder);

/// Every folder (following links, hidden names included) directly inside `saves` with the size
/// of its tree, in listing order, measured in parallel. Empty when `saves` cannot be listed.
std::vector<StorageWorldEntry> list_worlds(const std::filesystem::path& saves, ForkJoinPool& pool);

/// Deletes everything inside `folder`; the folder itself stays and a missing one is not made.
/// A link is removed as a link, its target is never entered. Failures are skipped silently; a
/// folder path holding a NUL byte is refused with util::file::FileNameError.
void clear_directory_contents(const std::filesystem::path& folder);

}  // namespace fernwick::installations::storage
