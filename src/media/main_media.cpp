/*
 * Manages a folder of background pictures and videos and the remembered choice among them. Methods
 * that return a file build its entry through entry_for, which asks the context for the server port
 * and stamps the URL with the current time. Names coming from the caller are validated before they
 * are joined to the folder, and the selection is kept behind the MediaSelection pointer in the
 * context, which must outlive this object. File system errors are mostly collected in error codes
 * and then turned into MediaError or an empty result.
 */
#include "media/main_media.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "media/media_name.h"
#include "platform/opener.h"
#include "util/file/file_name.h"
#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::media {

namespace fs = std::filesystem;

MainMedia::MainMedia(MainMediaContext context) : context_(std::move(context)) {}

MediaEntry MainMedia::entry_for(const std::string& name) {
  // The kind is checked before the port is requested, so an unsupported name does not start the
  // server.
  const auto kind = media_kind(name);
  if (!kind) throw MediaError("unsupported media type");
  const auto port = context_.video_port();
  if (!port) throw MediaError("video server failed to start");
  // The time stamp makes the URL differ between calls made at different milliseconds, so a file
  // replaced under the same name is not taken from the browser's cache.
  return {name,
          fmt::format("http://127.0.0.1:{}/media/{}?v={}", *port, util::text::url_encode(name),
                      context_.now_ms()),
          std::string(*kind)};
}

void MainMedia::create_dir() {
  std::error_code ec;
  fs::create_directories(context_.media_dir, ec);
  if (ec) throw MediaError(fmt::format("failed to create the media directory: {}", ec.message()));
}

fs::path MainMedia::free_name(const std::string& stem, const std::string& ext) const {
  fs::path candidate = context_.media_dir / fmt::format("{}.{}", stem, ext);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a taken name. If
  // "clip.mp4" and "clip (1).mp4" exist, the result is "clip (2).mp4". A status that cannot be
  // read counts as not existing and ends the search.
  for (std::uint64_t n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = context_.media_dir / fmt::format("{} ({}).{}", stem, n, ext);
  }
  return candidate;
}

MediaEntry MainMedia::add(const fs::path& source) {
  try {
    util::file::checked_path(source.native());
  } catch (const util::file::FileNameError& e) {
    throw MediaError(e.what());
  }
  // "a." has an empty extension, which is refused as unsupported rather than as missing.
  const std::string dotted = source.filename().extension().string();
  if (dotted.empty() || !util::text::is_valid_utf8(dotted))
    throw MediaError("file has no extension");
  const std::string ext = util::text::ascii_lower(std::string_view(dotted).substr(1));
  // The "x." prefix supplies a stem: a path of just ".mp4" is a dot file without an extension for
  // std::filesystem.
  if (!media_kind(fs::path("x." + ext))) {
    throw MediaError(fmt::format("unsupported media type: {}", ext));
  }
  const std::string raw_stem = source.filename().stem().string();
  // A stem that is not valid UTF-8 is passed as empty and so becomes "media".
  const std::string stem = clean_media_stem(util::text::is_valid_utf8(raw_stem) ? raw_stem : "");
  create_dir();
  const fs::path target = free_name(stem, ext);
  std::error_code ec;
  // With copy_options::none an existing target is an error, so a file created after free_name
  // looked is not overwritten.
  fs::copy_file(source, target, fs::copy_options::none, ec);
  if (ec) {
    // A copy that broke off leaves no half file; a name taken meanwhile by another copy is not
    // ours.
    if (ec != std::errc::file_exists) {
      // A separate error code keeps the copy's own error for the message below.
      std::error_code ignored;
      fs::remove(target, ignored);
    }
    throw MediaError(fmt::format("failed to copy the media file: {}", ec.message()));
  }
  return entry_for(target.filename().string());
}

std::vector<MediaEntry> MainMedia::list() {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(context_.media_dir, ec);
  // A missing or unreadable folder is an empty list, not a failure.
  if (ec) return {};
  for (const fs::directory_entry& entry : it) {
    std::error_code entry_ec;
    if (!fs::is_regular_file(entry.path(), entry_ec)) continue;
    std::string name = entry.path().filename().string();
    if (util::text::is_valid_utf8(name) && media_kind(name)) names.push_back(std::move(name));
  }
  // Directory iteration has no defined order. Comparing bytes puts "Z.png" before "a.png".
  std::sort(names.begin(), names.end());
  std::vector<MediaEntry> entries;
  entries.reserve(names.size());
  for (const std::string& name : names) entries.push_back(entry_for(name));
  return entries;
}

std::optional<MediaEntry> MainMedia::get() {
  const auto selected = context_.selection->selected();
  if (!selected) return std::nullopt;
  const fs::path path = context_.media_dir / *selected;
  std::error_code ec;
  // A selected file that has disappeared gives nothing, but the stored selection is left as it is.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::string name = path.filename().string();
  if (!util::text::is_valid_utf8(name)) return std::nullopt;
  return entry_for(name);
}

MediaEntry MainMedia::select(const std::string& name) {
  // Must come before the join below: a name with a slash or ".." could otherwise point outside the
  // folder.
  validate_media_name(name);
  std::error_code ec;
  if (!fs::is_regular_file(context_.media_dir / name, ec)) throw MediaError("media file not found");
  context_.selection->select(name);
  return entry_for(name);
}

void MainMedia::remove(const std::string& name) {
  validate_media_name(name);
  const fs::path path = context_.media_dir / name;
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    fs::remove(path, ec);
    // Throwing here leaves the selection in place, as the file may still exist. A file that was
    // already gone is no error and still reaches the clearing step below.
    if (ec) throw MediaError(fmt::format("failed to delete the media file: {}", ec.message()));
  }
  context_.selection->clear_if_selected(name);
}

void MainMedia::clear() { context_.selection->clear(); }

void MainMedia::open_dir() {
  create_dir();
  try {
    context_.opener->open_path(context_.media_dir);
  } catch (const std::exception& e) {
    throw MediaError(fmt::format("failed to open the media directory: {}", e.what()));
  }
}

std::uint64_t unix_time_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives a negative count, which would turn into a huge number when cast
  // to unsigned.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace fernwick::media
