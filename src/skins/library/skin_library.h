#pragma once

#include <string>
#include <string_view>

#include "skins/library/saved_skin.h"

namespace fernwick::skins::library {

// The changes of the skin library. Each holds the library's lock from loading the index to
// saving it, and runs blocking file work: call them on the blocking pool. Every failure is a
// LibraryError with its final text; nothing is left half made.

/// Adds a checked skin image as a new entry: a new id, the image stored as "{id}.png", the
/// entry appended. The name is trimmed ("Скин {n}" when nothing is left, n counting the new
/// entry); the variant is "slim" for exactly "slim", else "classic". When the index cannot be
/// saved, the image written for it is removed again.
SavedSkin save_skin_to_library(std::string_view name, std::string_view variant,
                               std::string_view image);

/// Renames (unless the trimmed name is empty) and sets the variant of the first entry with
/// the id. Throws "Скин не найден" when there is none.
SavedSkin update_skin(std::string_view id, std::string_view name, std::string_view variant);

/// Removes every entry with the id, then its skin and cape files. An id without an entry is
/// no failure. Failed deletions of files are logged, not thrown.
void delete_skin(std::string_view id);

/// Deletes the cape file of the id; never fails (a failure other than a missing file is
/// logged).
void clear_skin_cape(std::string_view id);

/// A copy of an entry named "{name} (копия)" with its own copies of the skin and cape files.
/// When only the cape cannot be copied, the copy stays without one and the failure is thrown.
SavedSkin duplicate_skin(std::string_view id);

/// Replaces the skin image of an existing entry with the checked file at `chosen_path`; the
/// index is not changed. Throws "Скин не найден" (before the file is read), the file's read
/// error or the check's text.
void replace_skin_image(std::string_view id, std::string_view chosen_path);

/// Attaches or replaces the cape of an existing entry with the checked file at `chosen_path`.
void set_skin_cape(std::string_view id, std::string_view chosen_path);

}  // namespace fernwick::skins::library
