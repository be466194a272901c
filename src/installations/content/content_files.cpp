/*
 * Decides which names count as content of a kind and collects the matching files with the size and
 * time that the cache compares. Errors are handled per entry, so one unreadable file does not end
 * the listing.
 */
#include "installations/content/content_files.h"

#include <chrono>

#include "util/text/unicode_case.h"
#include "util/text/utf8.h"

namespace fernwick::installations::content {
namespace fs = std::filesystem;

bool is_listed_content_name(std::string_view name, const ContentKind& kind) {
  if (name.empty() || !kind.matches(name)) return false;
  // Lower-cased first, so "OptiFine_x.jar" is left out too.
  return !kind.skips_optifine || !util::text::unicode_lower(name).starts_with("optifine");
}

std::vector<ContentFile> collect_content_files(const fs::path& folder, const ContentKind& kind) {
  std::vector<ContentFile> files;
  std::error_code ec;
  // A failure to open or advance ends the loop without throwing, and the files found so far are
  // returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!fs::is_regular_file(fs::status(it->path(), entry_ec)) || entry_ec) continue;
    const auto name = util::text::utf8_lossy(it->path().filename().native());
    if (!is_listed_content_name(name, kind)) continue;
    const auto size = fs::file_size(it->path(), entry_ec);
    if (entry_ec) continue;
    const auto time = fs::last_write_time(it->path(), entry_ec);
    if (entry_ec) continue;
    // The epoch of file_clock depends on the platform, so the time is converted to the system
    // clock first.
    const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    // A negative count would wrap to a huge number in the unsigned cast below.
    if (since_epoch.count() < 0) continue;
    files.push_back({.path = it->path(),
                     .file_name = name,
                     .filesize = size,
                     .modified_ms = static_cast<std::uint64_t>(since_epoch.count()),
                     .enabled = !name.ends_with(kDisabledSuffix)});
  }
  return files;
}

}  // namespace fernwick::installations::content
