/*
 * Carries out the page's changes to a content folder: switching a file on or off by renaming it,
 * deleting it, and bringing in new ones. Names are checked before they become paths, and
 * lower-level failures are rethrown as ContentError with a message.
 */
#include "installations/content/content_folder_ops.h"

#include <fmt/format.h>

#include "installations/content/content_cache.h"
#include "installations/content/content_files.h"
#include "platform/file_moves.h"
#include "platform/platform_error.h"
#include "util/file/file_name.h"

namespace fernwick::installations::content {
namespace fs = std::filesystem;
namespace {

fs::path checked_file(const fs::path& folder, std::string_view file_name) {
  try {
    return util::file::file_in_folder(folder, file_name);
  } catch (const util::file::FileNameError& e) {
    throw ContentError(e.what());
  }
}

// "a.jar" becomes "a.jar.disabled"; "a.jar.disabled.disabled" becomes "a.jar", since one toggle
// strips every such ending.
std::string toggled_name(std::string_view name) {
  if (!name.ends_with(kDisabledSuffix)) return std::string(name) + std::string(kDisabledSuffix);
  while (name.ends_with(kDisabledSuffix)) name.remove_suffix(kDisabledSuffix.size());
  return std::string(name);
}

}  // namespace

std::string toggle_content_file(const fs::path& folder, std::string_view file_name,
                                const ContentKind& kind) {
  const auto path = checked_file(folder, file_name);
  std::error_code ec;
  // Looks at the link itself, so a link whose target is gone can still be toggled.
  if (!fs::exists(fs::symlink_status(path, ec)))
    throw ContentError(fmt::format("File not found: {}", file_name));
  auto new_name = toggled_name(file_name);
  // "x.disabled" toggles to "x", and ".disabled" alone would toggle to "".
  if (new_name.empty()) throw ContentError("Invalid filename");
  const auto target = checked_file(folder, new_name);
  try {
    // "a.jar" and "a.jar.disabled" may both exist, and a plain rename could overwrite one with the
    // other.
    platform::rename_no_replace(path, target);
  } catch (const platform::PlatformError& e) {
    throw ContentError(e.what());
  }
  // Runs after the rename, so a failed one leaves the cache alone. Moving the record to the new
  // key keeps its origin and spares a new read of the archive.
  update_cache(folder, kind, [&](CacheMap& cache) {
    const auto it = cache.find(std::string(file_name));
    if (it == cache.end()) return false;
    auto record = std::move(it->second);
    cache.erase(it);
    cache.insert_or_assign(new_name, std::move(record));
    return true;
  });
  return new_name;
}

void delete_content_file(const fs::path& folder, std::string_view file_name) {
  const auto path = checked_file(folder, file_name);
  std::error_code ec;
  // A file already gone counts as deleted. Its cache record is left for the next scan to drop.
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  fs::remove(path, ec);
  if (ec) throw ContentError(ec.message());
}

void add_content_files(const fs::path& folder, const std::vector<std::string>& source_paths,
                       const ContentKind& kind, ::fernwick::store::ContentStores& stores) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw ContentError(ec.message());
  const auto domain = ::fernwick::store::domain_of_folder(folder);
  // The first failure stops the loop; files placed before it stay in the folder.
  for (const auto& source : source_paths) {
    const auto name = fs::path(source).filename();
    // A path ending in a separator has no file name and is skipped without an error.
    if (name.empty()) continue;
    const std::string text = name.string();
    if (!kind.matches(text)) {
      throw ContentError(fmt::format("Failed to copy {}: not a {} file", source, kind.suffix));
    }
    if (!is_listed_content_name(text, kind)) {
      throw ContentError(fmt::format(
          "Failed to copy {}: OptiFine is chosen in the installation's settings", source));
    }
    try {
      // A source named "." or ".." has no file name of its own to place.
      util::file::validate_file_name(name.string());
      stores.ingest(source, folder / name, domain);
    } catch (const Error& e) {
      throw ContentError(fmt::format("Failed to copy {}: {}", source, e.what()));
    }
  }
}

}  // namespace fernwick::installations::content
