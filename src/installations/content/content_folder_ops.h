#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/content_stores.h"
#include "core/error.h"
#include "installations/content/content_kind.h"

namespace fernwick::installations::content {

/// A content file operation that failed; its text is the page's answer.
class ContentError : public Error {
 public:
  using Error::Error;
};

/// Enables or disables one file of the folder and answers its new name: every trailing
/// ".disabled" dropped, or ".disabled" appended. Never replaces another file of that name. The
/// cache record moves to the new name, so the file keeps its origin. Throws ContentError
/// ("Invalid filename", "File not found: {}", the rename's error).
std::string toggle_content_file(const std::filesystem::path& folder, std::string_view file_name,
                                const ContentKind& kind);

/// Deletes one file of the folder; a missing file counts as deleted. Throws ContentError.
void delete_content_file(const std::filesystem::path& folder, std::string_view file_name);

/// Places the files into the folder (created when missing) through the shared content store of
/// the folder's domain, in order; the first failure ends it with "Failed to copy {}: {}" and
/// keeps what was placed before. A file the kind's list would never show (so it could not be
/// removed there either) fails with "Failed to copy {}: not a {suffix} file", and an OptiFine
/// jar among mods with "Failed to copy {}: OptiFine is chosen in the installation's settings".
void add_content_files(const std::filesystem::path& folder,
                       const std::vector<std::string>& source_paths, const ContentKind& kind,
                       ::fernwick::store::ContentStores& stores);

}  // namespace fernwick::installations::content
