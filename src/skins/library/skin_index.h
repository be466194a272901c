#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "skins/library/saved_skin.h"

namespace fernwick::skins::library {

/// Largest index.json read.
inline constexpr std::uint64_t kIndexLimit = 16u << 20;

/// The process-wide lock of the library. Every change holds it from loading the index to
/// saving it, so two changes at once both keep their entries.
std::unique_lock<std::mutex> lock_library();

/// The index as read, with `failure` set when index.json is there but could not be read (the
/// entries are then empty, and a change must not write over the file).
struct LoadedIndex {
  std::vector<SavedSkin> entries;
  std::optional<std::string> failure;
};

/// Reads index.json from the library folder; the caller holds lock_library(). A missing file
/// is an empty library. A file that does not parse is kept aside under a name no later
/// failure replaces ("index.json.corrupt", then "index.json.corrupt-N") and the library is
/// rebuilt from the "{id}.png" files present (name = id, variant "classic") and saved. Every
/// entry's `has_cape` is set from its cape file. Never throws.
LoadedIndex read_skin_index();

/// The entries of the library, for reading (takes the lock); empty when none can be read.
std::vector<SavedSkin> load_skin_index();

/// The entries for a change (the caller holds the lock). Throws LibraryError with the read
/// failure when index.json is there but cannot be read, so that nothing overwrites it.
std::vector<SavedSkin> load_index_for_change();

/// Writes the entries to index.json (folder created, pretty JSON indented by two spaces,
/// through a temporary file renamed into place); the caller holds the lock. Throws
/// LibraryError with the file system's text.
void save_skin_index(const std::vector<SavedSkin>& entries);

/// The text of a file system error as the page sees it: "{message} (os error {number})".
std::string file_error_text(const std::error_code& error);

/// Creates the library folder when missing; throws LibraryError with the file system's text.
std::filesystem::path ensure_library_dir();

}  // namespace fernwick::skins::library
