/*
 * Reduces file times to unsigned milliseconds and paths to text keys, and checks names and
 * relative paths by their characters alone. Both kinds of time pass through clamp_ms(), and a
 * relative path is accepted only if is_plain_name() accepts each of its parts.
 */
#include "store/file_facts.h"

#include <algorithm>
#include <chrono>

#include "util/text/utf8.h"

namespace fernwick::store {
namespace {

std::uint64_t clamp_ms(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  // A negative count would wrap to a huge number in the unsigned cast.
  return ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
}

}  // namespace

std::uint64_t unix_time_ms() { return clamp_ms(std::chrono::system_clock::now()); }

std::uint64_t modified_ms(const std::filesystem::file_time_type& time) {
  return clamp_ms(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(time)));
}

std::uint64_t modified_ms(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  return ec ? 0 : modified_ms(time);
}

std::string lossy_text(const std::filesystem::path& path) {
  return util::text::utf8_lossy(path.native());
}

std::string replace_ascii_char(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

std::string content_folder_key(const std::filesystem::path& folder) {
  // "C:\g\mods" becomes "C:/g/mods:". The closing colon keeps the key of "mods" from being a
  // prefix of the key of "mods2".
  return replace_ascii_char(lossy_text(folder), '\\', '/') + ":";
}

}  // namespace fernwick::store

namespace fernwick::store {

bool is_sha1_text(std::string_view text) {
  return text.size() == 40 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the searched set; without it the view would end before
  // the NUL.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return !(name.size() >= 2 && name[1] == ':');
}

bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || path.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const auto end = path.find('/', start);
    const auto part =
        path.substr(start, end == std::string_view::npos ? path.size() - start : end - start);
    // An empty part fails here, which rules out "/a", "a//b" and "a/"; "a/b" passes as "a", then
    // "b".
    if (!is_plain_name(part)) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace fernwick::store
