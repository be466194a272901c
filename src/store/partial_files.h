#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace fernwick::store {

/// A fresh name beside `destination` for a download's bytes until they are complete and renamed
/// over it: ".{name}.{run}-{random}.part", hidden, so no listing takes it for content; a name
/// too long for that is cut (platform::name_leaving_room). The run mark is drawn once a
/// process, so what a killed run left can be told from this run's own.
std::filesystem::path partial_file_beside(const std::filesystem::path& destination);

/// Whether `name` is that of a partial file another launcher run made (earlier versions named
/// them ".{name}.{16 hex digits}.part", without a run mark): only such a file is a leftover, as
/// this run's own are being written by the downloads that made them.
bool partial_left_by_another_run(std::string_view name);

/// Removes the partial files that other runs left directly in `folder` (not below it), never
/// through a link: a `folder` that is a link, and links among its files, are left alone. A file
/// that cannot be removed is logged and passed over. Answers how many went.
std::size_t remove_partial_files(const std::filesystem::path& folder);

/// Removes what downloads killed half-way left in the content folders (mods, resource packs,
/// shader packs) of every listed installation. Runs at start, beside the page's downloads.
void remove_partial_downloads_at_start();

}  // namespace fernwick::store
