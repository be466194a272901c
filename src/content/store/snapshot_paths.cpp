/*
 * Decides where the snapshots of an installation lie on disk and which top-level names of a game
 * folder a snapshot covers. An installation id becomes a readable, file-name-friendly folder key
 * with a hash at its end, and the directories, the pending file and the pin key are all built from
 * that key. Changing how the key is formed would therefore lose sight of existing snapshots.
 */
#include "content/store/snapshot_paths.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include <algorithm>

#include <fmt/format.h>

#include "util/text/utf8.h"

namespace fernwick::content::store {
namespace {

/// Letters and digits of any script, as the C.UTF-8 character classes know them.
bool is_unicode_alphanumeric(char32_t c) {
  // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61).
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // Without that locale every character beyond ASCII counts as no letter and becomes '_' in a
  // folder key.
  if (utf8 == static_cast<locale_t>(0)) return false;
  return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

// Expects a valid code point and does not check it. U+00E9 takes the two-byte branch and gives
// 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string installation_folder_key(std::string_view installation_id) {
  const std::string text = util::utf8_lossy(installation_id);
  std::string safe;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = util::next_code_point(text, pos);
    if (!c) break;
    const bool kept = is_unicode_alphanumeric(*c) || *c == ' ' || *c == '(' || *c == ')' ||
                      *c == '-' || *c == '_';
    append_utf8(safe, kept ? *c : U'_');
  }
  // The hash covers the raw id, not the cleaned text: "a/b" and "a_b" both clean to "a_b", and
  // their hashes tell them apart.
  return fmt::format("{}-{:08x}", util::trim_unicode_whitespace(safe), fnv1a(installation_id));
}

// The folder key holds no colon, since cleaning turns it into '_', so the key's end stays
// recognisable.
std::string snapshot_pin_key(std::string_view installation_id, std::string_view snapshot_id) {
  return fmt::format("snapshot:{}:{}", installation_folder_key(installation_id), snapshot_id);
}

std::vector<std::string> snapshot_capture_list(const std::vector<std::string>& extra_paths,
                                               bool include_saves) {
  std::vector<std::string> list{"mods", "config", "defaultconfigs", "kubejs", "scripts"};
  if (include_saves) list.emplace_back("saves");
  for (const auto& path : extra_paths) {
    std::string first;
    // Finds the first non-empty component, with either slash as separator: "/shaderpacks/x.zip"
    // gives "" and then "shaderpacks", so the whole folder is captured.
    for (std::size_t start = 0; start <= path.size() && first.empty();) {
      const auto end = path.find_first_of("/\\", start);
      first = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // These would stand for nothing, the game folder itself or its parent.
    if (first.empty() || first == "." || first == "..") continue;
    if (first == "saves" && !include_saves) continue;
    if (std::find(list.begin(), list.end(), first) == list.end()) list.push_back(first);
  }
  return list;
}

std::filesystem::path SnapshotPaths::installation_dir(std::string_view installation_id) const {
  return root_ / installation_folder_key(installation_id);
}

// snapshot_id is joined as it is, so it must be checked beforehand, as Snapshots::restore_files
// does.
std::filesystem::path SnapshotPaths::snapshot_dir(std::string_view installation_id,
                                                  std::string_view snapshot_id) const {
  return installation_dir(installation_id) / snapshot_id;
}

std::filesystem::path SnapshotPaths::pending_file(std::string_view installation_id) const {
  return installation_dir(installation_id) / "pending.json";
}

}  // namespace fernwick::content::store
