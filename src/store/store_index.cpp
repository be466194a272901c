/*
 * Loads and saves the index.json of one store. Loading tells apart a missing file, which gives a
 * default result, a damaged one, which is moved aside and flagged for a rebuild, and one from a
 * later version, which stays where it is and is not rebuilt. Saving creates the root folder if
 * needed and replaces the file atomically.
 */
#include "store/store_index.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_moves.h"
#include "platform/file_read.h"
#include "platform/platform_error.h"
#include "serde/json.h"
#include "serde/value.h"
#include "store/store_error.h"
#include "store/store_log.h"

namespace fernwick::store {
namespace {

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  auto bytes = platform::read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

/// The version a parsed file carries: the non-negative integer under "version", else 0. A
/// number too large for 64 bits counts as the largest, so it is refused like any later version.
std::uint64_t version_of(const serde::Value& value) {
  const serde::Value* version = value.find("version");
  if (version == nullptr || !version->is_number()) return 0;
  const std::string& text = version->number_text();
  // Values such as -1, 2.0 or 1e3 contain other characters and count as version 0.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // 18446744073709551616, one past the 64-bit maximum, ends up here.
  if (ec == std::errc::result_out_of_range) return UINT64_MAX;
  return end == text.data() + text.size() ? number : 0;
}

std::uint64_t nanoseconds_now() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 gives 0 rather than wrapping to a huge unsigned number.
  return ns.count() < 0 ? 0 : static_cast<std::uint64_t>(ns.count());
}

}  // namespace

void keep_unusable_index(const std::filesystem::path& index_path, std::string_view reason) {
  auto kept = index_path;
  // Only the last extension is replaced: index.json becomes index.json.corrupt-123 when the clock
  // reads 123, in the same folder.
  kept.replace_extension(fmt::format("json.corrupt-{}", nanoseconds_now()));
  std::error_code ec;
  std::filesystem::rename(index_path, kept, ec);
  // A failed rename is logged and not thrown, so the caller can still ask for a rebuild.
  if (ec) {
    store_log().error("Store index {} is unusable ({}) and was not kept: {}", index_path.string(),
                      reason, ec.message());
  } else {
    store_log().error("Store index {} is unusable ({}); kept at {}", index_path.string(), reason,
                      kept.string());
  }
}

LoadedIndex read_store_index(const std::filesystem::path& root) {
  const auto path = root / "index.json";
  const auto bytes = read_whole(path);
  if (!bytes) return {};
  serde::Value value;
  try {
    value = serde::parse_value(*bytes);
  } catch (const serde::Error& e) {
    keep_unusable_index(path, e.what());
    return {.degraded = true, .rebuild = true};
  }
  // Degraded without a rebuild: the store runs without this index, and the file keeps the data of
  // the later version.
  const auto refuse = [&](std::uint64_t version) {
    store_log().error("Store index {} was written at version {}; refusing to touch it",
                      path.string(), version);
    return LoadedIndex{.degraded = true, .rebuild = false};
  };
  // Checked on the raw value before the typed conversion. A later version may hold fields that do
  // not convert, and its file would then be moved aside as damaged.
  if (const auto version = version_of(value); version > kStoreIndexVersion) return refuse(version);
  StoreIndex index;
  try {
    index = serde::from_value<StoreIndex>(value);
  } catch (const serde::Error& e) {
    // Valid JSON of the wrong shape is handled just like a file that does not parse.
    keep_unusable_index(path, e.what());
    return {.degraded = true, .rebuild = true};
  }
  // The array form carries its version where the rule above does not look.
  if (index.version > kStoreIndexVersion) return refuse(index.version);
  return {.index = std::move(index)};
}

void write_store_index(const std::filesystem::path& root, const StoreIndex& index) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  // An existing folder is no error here; only a real failure to create it throws.
  if (ec) throw StoreError(fmt::format("Failed to create {}: {}", root.string(), ec.message()));
  try {
    // The atomic write leaves either the old or the new index under the name, never half of one.
    // Platform errors are rethrown as StoreError so callers handle a single type.
    platform::atomic_write_file(root / "index.json", serde::to_json(index));
  } catch (const platform::PlatformError& e) {
    throw StoreError(e.what());
  }
}

}  // namespace fernwick::store
