#pragma once

#include <cstdint>
#include <filesystem>

namespace fernwick::store {

/// Copies the folder or file `source` to `destination` (parents created), descending into
/// sub-folders; links are not followed and not copied. Answers the bytes copied. Throws
/// StoreError with the first failure's text.
std::uint64_t copy_tree(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

/// The sizes of all files below `folder`; what cannot be read counts 0.
std::uint64_t dir_size(const std::filesystem::path& folder);

/// Removes a folder with everything in it, or a file; every failure is ignored.
void remove_path_quietly(const std::filesystem::path& path);

}  // namespace fernwick::store
