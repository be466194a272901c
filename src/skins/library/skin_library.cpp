/*
 * Changes the saved-skin library, which is an index of entries plus image files named by entry id.
 * A change takes the library lock, loads the index into a local vector, edits it there and saves
 * it back; replacing an image or cape only reads the index. Image files and the index are separate
 * writes, so the order of steps decides what remains after a failure: adding writes the image
 * first, and deleting saves the index first. add_entry expects its caller to hold the lock, which
 * lets duplicate_skin copy an entry under a single lock.
 */
#include "skins/library/skin_library.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "accounts/records/random_values.h"
#include "core/log.h"
#include "skins/library/chosen_files.h"
#include "skins/library/library_error.h"
#include "skins/library/library_paths.h"
#include "skins/library/skin_image_checks.h"
#include "skins/library/skin_index.h"
#include "skins/library/skin_library_log.h"
#include "util/text/utf8.h"

namespace fernwick::skins::library {
namespace fs = std::filesystem;

namespace {

// The match is exact and case-sensitive: "Slim" or an empty text gives "classic".
std::string variant_of(std::string_view variant) { return variant == "slim" ? "slim" : "classic"; }

// The first entry with the id, or "Скин не найден".
SavedSkin& entry_of(std::vector<SavedSkin>& entries, std::string_view id) {
  // The result refers into the caller's vector, so it is valid only until that vector grows,
  // shrinks or goes away.
  const auto found = std::ranges::find(entries, id, &SavedSkin::id);
  if (found == entries.end()) throw LibraryError(kSkinNotFound);
  return *found;
}

void remove_file(const fs::path& path, std::string_view id, std::string_view what) {
  std::error_code ec;
  // fs::remove also returns false for a file that was not there, so a warning needs a real error
  // code as well.
  if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory) {
    skin_library_log().warn("failed to delete {} file {}: {}", what, id, file_error_text(ec));
  }
}

// save_skin_to_library with the lock already held.
SavedSkin add_entry(std::string_view name, std::string_view variant, std::string_view image) {
  // Checked before anything is read or written, so a refused image leaves the library as it was.
  validate_skin_image(image);
  std::vector<SavedSkin> entries = load_index_for_change();
  ensure_library_dir();
  const std::string trimmed(util::text::trim_unicode_whitespace(name));
  // The fallback name counts the entries loaded above: with 3 entries the new one is "Скин 4".
  // Names are not compared, so after deletions the same number can come up again.
  SavedSkin entry{accounts::records::random_uuid().to_string(),
                  trimmed.empty() ? fmt::format("Скин {}", entries.size() + 1) : trimmed,
                  variant_of(variant), false};
  const fs::path image_path = saved_skin_path(entry.id);
  // The image goes first so that a saved index does not name an image still to be written.
  write_image_file(image_path, image);
  entries.push_back(entry);
  try {
    save_skin_index(entries);
  } catch (const LibraryError&) {
    // An image without an entry would never be listed or removed.
    std::error_code ignored;
    fs::remove(image_path, ignored);
    throw;
  }
  return entry;
}

// Checks that the id has an entry, then writes the checked file over the entry's image.
template <class Check, class PathOf>
void replace_image(std::string_view id, std::string_view chosen_path, Check check, PathOf path_of) {
  const auto lock = lock_library();
  std::vector<SavedSkin> entries = read_skin_index().entries;
  // Called only for its throw: an unknown id ends here, before the chosen file is read.
  entry_of(entries, id);
  const std::string bytes = read_chosen_file(chosen_path);
  // The check throws on a bad file, so the current image is overwritten only by bytes that passed.
  check(bytes);
  write_image_file(path_of(id), bytes);
}

}  // namespace

SavedSkin save_skin_to_library(std::string_view name, std::string_view variant,
                               std::string_view image) {
  const auto lock = lock_library();
  return add_entry(name, variant, image);
}

SavedSkin update_skin(std::string_view id, std::string_view name, std::string_view variant) {
  const auto lock = lock_library();
  std::vector<SavedSkin> entries = load_index_for_change();
  SavedSkin& entry = entry_of(entries, id);
  const std::string_view trimmed = util::text::trim_unicode_whitespace(name);
  // A blank name keeps the old one, but the variant below is set in either case.
  if (!trimmed.empty()) entry.name = trimmed;
  entry.variant = variant_of(variant);
  const SavedSkin changed = entry;
  save_skin_index(entries);
  return changed;
}

void delete_skin(std::string_view id) {
  const auto lock = lock_library();
  std::vector<SavedSkin> entries = load_index_for_change();
  std::erase_if(entries, [&](const SavedSkin& entry) { return entry.id == id; });
  // Saved before the files go: if this throws, the entry and its images are all still there.
  save_skin_index(entries);
  remove_file(saved_skin_path(id), id, "skin");
  clear_skin_cape(id);
}

// Takes no lock itself, as delete_skin calls it with the lock held.
void clear_skin_cape(std::string_view id) {
  fs::path path;
  try {
    // An id that gives no valid path has no file to delete, so the error ends the call quietly.
    path = saved_skin_cape_path(id);
  } catch (const Error&) {
    return;
  }
  remove_file(path, id, "cape");
}

SavedSkin duplicate_skin(std::string_view id) {
  const auto lock = lock_library();
  std::vector<SavedSkin> entries = read_skin_index().entries;
  // A copy, not a reference; it supplies the name and variant for the new entry.
  const SavedSkin source = entry_of(entries, id);
  const std::string image = read_image_file(saved_skin_path(id));
  // add_entry loads the index afresh and saves it, so the copy is already listed before its cape
  // is looked at.
  SavedSkin copy = add_entry(fmt::format("{} (копия)", source.name), source.variant, image);
  std::string cape;
  try {
    cape = read_image_file(saved_skin_cape_path(id));
  } catch (const LibraryError&) {
    return copy;  // no cape to copy
  }
  write_image_file(saved_skin_cape_path(copy.id), cape);
  copy.has_cape = true;
  return copy;
}

void replace_skin_image(std::string_view id, std::string_view chosen_path) {
  replace_image(id, chosen_path, &validate_skin_image, &saved_skin_path);
}

void set_skin_cape(std::string_view id, std::string_view chosen_path) {
  replace_image(id, chosen_path, &validate_cape_image, &saved_skin_cape_path);
}

}  // namespace fernwick::skins::library
