/*
 * Keeps player pictures as plain files under the data directory, with the file's own write time as
 * the record of its age. Both kinds of read share one helper that applies the size limit and the
 * PNG check, and the fresh read tests the age first. A write that fails becomes a warning, so it
 * costs a later cache hit and not the picture at hand.
 */
#include "skins/cache/player_image_cache.h"

#include <system_error>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "util/file/data_dirs.h"
#include "util/file/file_name.h"
#include "util/image/png_decoder.h"

namespace fernwick::skins::cache {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_image(const fs::path& path) {
  auto bytes = platform::read_file_bytes(path, kCachedImageLimit);
  // A file that is not a PNG (damaged, or put there by hand) is never handed to the page.
  if (!bytes || !util::image::has_png_signature(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

fs::path textures_dir() { return util::file::data_dirs().data_dir / "cache" / "textures"; }

fs::path heads_dir() { return util::file::data_dirs().data_dir / "cache" / "heads"; }

bool is_fresh(fs::file_time_type written, fs::file_time_type now) {
  // A time ahead of the clock would give a negative age, which passes the test below and would
  // keep the file fresh until the clock caught up.
  if (written > now) return false;
  return std::chrono::duration_cast<std::chrono::seconds>(now - written) < kFreshFor;
}

std::optional<std::string> read_fresh_image(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec || !is_fresh(written, fs::file_time_type::clock::now())) return std::nullopt;
  return read_image(path);
}

std::optional<std::string> read_any_image(const fs::path& path) { return read_image(path); }

void store_image(const fs::path& path, std::string_view png, const CacheWriteLog& log) {
  auto& logger = fernwick::log::logger(log.log_target);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    logger.warn("{}: create dir failed: {}", log.what, ec.message());
    if (!log.write_without_folder) return;
  }
  try {
    platform::atomic_write_file(path, png);
  } catch (const std::exception& failure) {
    logger.warn("{}: cache write failed: {}", log.what, failure.what());
  }
}

void check_cache_name(std::string_view name) {
  // The length 4 is given because the last character is a NUL, where a plain literal would end and
  // leave only the first three to search for.
  if (name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
    throw util::file::FileNameError("Invalid filename");
  }
}

}  // namespace fernwick::skins::cache
