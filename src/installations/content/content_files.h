#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "installations/content/content_kind.h"

namespace fernwick::installations::content {

/// One content file found by listing a content folder.
struct ContentFile {
  std::filesystem::path path;
  std::string file_name;  ///< lossy text of the name; the key of the cache map
  std::uint64_t filesize = 0;
  std::uint64_t modified_ms = 0;
  bool enabled = true;  ///< the name does not end with ".disabled"

  bool operator==(const ContentFile&) const = default;
};

/// Whether a file of this name is listed as content of the kind: it ends with the kind's suffix
/// (before any ".disabled") and, among mods, is no OptiFine jar (OptiFine is an installation's
/// choice, not a mod of its list).
bool is_listed_content_name(std::string_view name, const ContentKind& kind);

/// The regular files (links followed) of `folder` whose names are content files of the kind, in
/// listing order; unreadable entries, folders and files dated before 1970 are left out.
std::vector<ContentFile> collect_content_files(const std::filesystem::path& folder,
                                               const ContentKind& kind);

}  // namespace fernwick::installations::content
