/*
 * Reads an instance folder of another launcher for its icon and content counts, and holds the path
 * helpers such reading needs. The icon lookups, by stored path, by key or by folder listing, all
 * end in encode_icon_file, which settles the MIME type, applies the link bounds if given, reads
 * the bytes and encodes them. No state is kept between calls. File system queries report through
 * error codes, so a missing or unreadable folder gives an empty result or a smaller count instead
 * of an exception.
 */
#include "import/instance/instance_files.h"

#include <openssl/evp.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "import/instance/import_progress.h"
#include "platform/file_read.h"
#include "util/file/path_inside.h"
#include "util/text/utf8.h"

namespace fernwick::import::instance {
namespace fs = std::filesystem;
namespace {

// No launcher icon comes near this; a larger file is not read into memory.
constexpr std::uint64_t kMaxIconBytes = std::uint64_t{8} << 20;

// The extension includes its dot, so a size below 2 covers both no extension and a name ending in
// a dot. The returned views point at literals and outlive the lowered copy.
std::optional<std::string_view> mime_type_of(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (extension.size() < 2) return std::nullopt;
  const std::string lower = util::text::ascii_lower(std::string_view(extension).substr(1));
  if (lower == "png") return "image/png";
  if (lower == "jpg" || lower == "jpeg") return "image/jpeg";
  if (lower == "webp") return "image/webp";
  if (lower == "svg") return "image/svg+xml";
  if (lower == "ico") return "image/x-icon";
  return std::nullopt;
}

std::string base64(std::string_view bytes) {
  // Four characters for each three bytes begun: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator. The cap
  // on icon size keeps the length within int.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

}  // namespace

// Saturates instead of wrapping: a plain cast would turn 2^32 into 0.
std::uint32_t capped_count(std::uint64_t count) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
}

std::optional<fs::path> first_existing_path(const fs::path& base,
                                            std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    // Joining an empty name would add a final separator to the base, so the base is taken as it
    // is.
    fs::path candidate = name.empty() ? base : base / name;
    std::error_code ec;
    if (fs::exists(fs::status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> encode_icon_file(const fs::path& file,
                                            const installations::registry::LinkBounds* bounds) {
  // Decided from the name as given, before any read, so a link's own extension counts and not its
  // target's.
  const auto mime = mime_type_of(file);
  if (!mime) return std::nullopt;
  const auto real = bounds != nullptr ? bounds->follow(file) : std::optional<fs::path>(file);
  if (!real) return std::nullopt;
  const auto bytes = platform::read_file_bytes(*real, kMaxIconBytes);
  if (!bytes) return std::nullopt;
  return "data:" + std::string(*mime) + ";base64," + base64(*bytes);
}

std::optional<std::string> encode_named_icon(const fs::path& instance_folder, std::string_view path,
                                             bool confined) {
  if (path.empty()) return std::nullopt;
  if (confined && !util::file::stays_inside(path)) return std::nullopt;
  if (confined) {
    // A link inside the folder could still lead out of it.
    std::error_code ec;
    // Both sides are resolved, so a link on the way to the instance folder itself does not make
    // its own files look foreign. The weak form accepts a last part that does not exist; the read
    // then fails later.
    const fs::path inside = fs::weakly_canonical(instance_folder, ec);
    const fs::path file = fs::weakly_canonical(instance_folder / path, ec);
    if (ec) return std::nullopt;
    // Compared by component, not by character: /a/inst is a text prefix of /a/inst2/icon.png, yet
    // "inst" and "inst2" differ, so that file is refused.
    const auto [end, rest] = std::mismatch(inside.begin(), inside.end(), file.begin(), file.end());
    if (end != inside.end()) return std::nullopt;
    return encode_icon_file(file);
  }
  return encode_icon_file(instance_folder / path);
}

std::optional<std::string> find_icon_by_key(const fs::path& icons_dir, std::string_view key,
                                            const installations::registry::LinkBounds* bounds) {
  // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
  // there. System calls would cut a name at a NUL.
  if (key.empty() || key == "." || key == ".." ||
      key.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return std::nullopt;
  for (const std::string_view extension : {"png", "webp", "jpg", "jpeg", "svg", "ico"}) {
    // The extension is appended as text because replacing it would damage keys with dots:
    // "pack1.20" must give "pack1.20.png", not "pack1.png".
    const fs::path candidate = icons_dir / (std::string(key) + "." + std::string(extension));
    std::error_code ec;
    if (!fs::exists(fs::status(candidate, ec))) continue;
    // A file that exists but does not encode leaves the next extension its chance.
    if (auto icon = encode_icon_file(candidate, bounds)) return icon;
  }
  return std::nullopt;
}

std::optional<std::string> first_image_in_dir(const fs::path& folder,
                                              const installations::registry::LinkBounds* bounds) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  // The listing has no specified order, so with several images the one found may differ between
  // systems.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec)) continue;
    const std::string name = it->path().filename().string();
    const auto dot = name.rfind('.');
    // A name such as ".png" has no extension, which agrees with how mime_type_of sees it.
    if (dot == std::string::npos || dot == 0) continue;
    const std::string extension = util::text::ascii_lower(std::string_view(name).substr(dot + 1));
    if (extension != "png" && extension != "jpg" && extension != "jpeg" && extension != "webp")
      continue;
    if (auto icon = encode_icon_file(it->path(), bounds)) return icon;
  }
  return std::nullopt;
}

// Both suffixes must be given in lower case, as only the file names are lowered. "a.jar.disabled"
// does not end with ".jar", so callers pass both forms; a file adds at most one. An error midway
// keeps the count reached so far.
std::uint32_t count_files_with_suffixes(const fs::path& folder, std::string_view first,
                                        std::string_view second) {
  std::uint64_t count = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec)) continue;
    const std::string name =
        util::text::ascii_lower(util::text::utf8_lossy(it->path().filename().string()));
    if (name.ends_with(first) || name.ends_with(second)) ++count;
  }
  return capped_count(count);
}

void count_instance_content(const std::optional<fs::path>& game_dir, ImportableInstance& instance) {
  if (!game_dir) return;
  instance.mod_count = count_files_with_suffixes(*game_dir / "mods", ".jar", ".jar.disabled");
  instance.resourcepack_count =
      count_files_with_suffixes(*game_dir / "resourcepacks", ".zip", ".zip.disabled");
  instance.shaderpack_count =
      count_files_with_suffixes(*game_dir / "shaderpacks", ".zip", ".zip.disabled");
  std::uint64_t worlds = 0;
  std::error_code ec;
  fs::directory_iterator it(*game_dir / "saves", ec);
  if (!ec) {
    // Each folder directly below saves counts as a world, whatever it holds; loose files do not.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code entry_ec;
      if (it->is_directory(entry_ec)) ++worlds;
    }
  }
  instance.world_count = capped_count(worlds);
}

std::optional<std::string> folder_name(const fs::path& folder) {
  fs::path name = folder.filename();
  // For "/a/b/" the filename is empty and the parent is "/a/b", which gives "b". The root stays
  // empty and yields nothing.
  if (name.empty()) name = folder.parent_path().filename();  // a path written with a final "/"
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return util::text::utf8_lossy(name.string());
}

bool same_components(const fs::path& a, const fs::path& b) {
  const auto parts = [](const fs::path& path) {
    std::vector<fs::path> out;
    for (const fs::path& part : path) {
      // A final separator shows up as an empty last component; dropping it makes "/a/b/" equal
      // "/a/b".
      if (!part.empty()) out.push_back(part);
    }
    return out;
  };
  return parts(a) == parts(b);
}

bool same_location(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  fs::path left = fs::canonical(a, ec);
  // canonical fails for a path that does not exist, so each side falls back by itself. The error
  // must be tested before the next call overwrites it.
  if (ec) left = a;
  fs::path right = fs::canonical(b, ec);
  if (ec) right = b;
  return same_components(left, right);
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Explicit ranges do not depend on the locale, and bytes above ASCII are refused.
  return std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace fernwick::import::instance
