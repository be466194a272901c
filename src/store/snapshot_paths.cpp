/*
 * Turns installation and snapshot ids into folder names, pin keys and file paths, and reads back
 * which worlds a snapshot holds. The paths and the pin keys go through the same folder key, so an
 * installation's files and its pins can be found and dropped together. Changing how that key is
 * made would cut existing snapshots off from their installation.
 */
#include "store/snapshot_paths.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/text/unicode_case.h"
#include "util/text/utf8.h"

namespace fernwick::store {
namespace {

std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  // The bytes are read as unsigned so that values above 127 are not sign-extended; the product
  // wraps modulo 2^32, as the hash requires.
  for (const unsigned char b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string installation_folder_key(std::string_view installation_id) {
  const std::string text = util::text::utf8_lossy(installation_id);
  std::string safe;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = util::text::next_code_point(text, pos);
    if (!c) break;
    const bool kept = util::text::is_unicode_alphanumeric(*c) || *c == ' ' || *c == '(' ||
                      *c == ')' || *c == '-' || *c == '_';
    util::text::append_utf8(safe, kept ? *c : U'_');
  }
  // The hash covers the original id, not the cleaned text, so "a/b" and "a:b", both "a_b" here,
  // still get different folders. An empty id gives "-811c9dc5".
  return fmt::format("{}-{:08x}", util::text::trim_unicode_whitespace(safe),
                     fnv1a(installation_id));
}

std::string snapshot_pin_key(std::string_view installation_id, std::string_view snapshot_id) {
  return fmt::format("snapshot:{}:{}", installation_folder_key(installation_id), snapshot_id);
}

std::vector<std::string> snapshot_capture_list(const std::vector<std::string>& extra_paths,
                                               bool include_saves) {
  std::vector<std::string> list{"mods", "config", "defaultconfigs", "kubejs", "scripts"};
  if (include_saves) list.emplace_back("saves");
  for (const auto& path : extra_paths) {
    std::string first;
    // Leading separators give empty components, which are passed over: "/resourcepacks/x.zip"
    // yields "" and then "resourcepacks". A path of separators alone ends empty and is skipped
    // below.
    for (std::size_t start = 0; start <= path.size() && first.empty();) {
      const auto end = path.find_first_of("/\\", start);
      first = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (first.empty() || first == "." || first == "..") continue;
    if (first == "saves" && !include_saves) continue;
    if (std::find(list.begin(), list.end(), first) == list.end()) list.push_back(first);
  }
  return list;
}

std::filesystem::path SnapshotPaths::installation_dir(std::string_view installation_id) const {
  return root_ / installation_folder_key(installation_id);
}

std::filesystem::path SnapshotPaths::snapshot_dir(std::string_view installation_id,
                                                  std::string_view snapshot_id) const {
  // The id is appended as it is, and an absolute one would replace the whole path, hence the check
  // callers must make first.
  return installation_dir(installation_id) / snapshot_id;
}

std::filesystem::path SnapshotPaths::pending_file(std::string_view installation_id) const {
  return installation_dir(installation_id) / "pending.json";
}

std::filesystem::path SnapshotPaths::restore_journal(std::string_view installation_id) const {
  return installation_dir(installation_id) / "restoring.json";
}

std::vector<std::filesystem::path> snapshot_worlds(const std::filesystem::path& files) {
  std::vector<std::filesystem::path> worlds;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(files / "saves", ec), end; !ec && it != end;
       it.increment(ec)) {
    // A separate error code, because one in ec would end the loop: an entry whose kind cannot be
    // read is only left out.
    std::error_code kind_ec;
    const auto status = it->symlink_status(kind_ec);
    if (std::filesystem::is_directory(status) || std::filesystem::is_regular_file(status)) {
      worlds.push_back(it->path().filename());
    }
  }
  // Directory order is unspecified; sorting gives the same list each time.
  std::ranges::sort(worlds);
  return worlds;
}

std::vector<std::string> snapshot_world_names(const std::filesystem::path& files) {
  std::vector<std::string> names;
  for (const auto& world : snapshot_worlds(files)) {
    // Text for display: once bytes have been replaced, it no longer leads back to the file.
    names.push_back(util::text::utf8_lossy(world.string()));
  }
  return names;
}

}  // namespace fernwick::store
