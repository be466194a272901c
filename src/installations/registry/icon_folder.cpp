#include "installations/registry/icon_folder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "installations/registry/builtin_icon_files.h"
#include "platform/atomic_file.h"
#include "platform/file_moves.h"
#include "platform/file_read.h"
#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 7> kPictureExtensions = {"png", "jpg", "jpeg", "gif",
                                                                "bmp", "svg", "webp"};

bool is_picture(const fs::path& name) {
  const std::string dotted = name.extension().native();
  if (dotted.empty() || !util::text::is_valid_utf8(dotted)) return false;
  const std::string extension = util::text::ascii_lower(std::string_view(dotted).substr(1));
  return std::ranges::find(kPictureExtensions, extension) != kPictureExtensions.end();
}

// The file name of a path from the page, checked to name one file of the icons folder.
fs::path icon_name(const std::string& path, std::string_view no_name_text) {
  const fs::path name = fs::path(path).filename();
  if (name.empty()) throw IconError(std::string(no_name_text));
  const std::string& text = name.native();
  if (name == "." || name == ".." || text.find('\\') != std::string::npos ||
      text.find('\0') != std::string::npos) {
    throw IconError("Invalid filename");
  }
  return name;
}

std::string system_text() { return std::error_code(errno, std::generic_category()).message(); }

std::string read_whole(const fs::path& source) {
  // Only a regular file has an end to read to: a device such as /dev/zero never ends.
  if (platform::is_there_but_not_a_file(source)) {
    throw IconError(fmt::format("Failed to open {}: not a regular file", source.string()));
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) throw IconError(fmt::format("Failed to open {}: {}", source.string(), system_text()));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad())
    throw IconError(fmt::format("Failed to read {}: {}", source.string(), system_text()));
  return std::move(bytes).str();
}

void write_icon(const fs::path& target, std::string_view bytes) {
  try {
    // An icon of the same name that is a link of the user's is replaced, never the picture
    // it names.
    platform::atomic_write_file(target, bytes, platform::kDefaultFileMode,
                                platform::LinkedTarget::kReplaceLink);
  } catch (const Error& e) {
    throw IconError(e.what());
  }
}

}  // namespace

void write_default_icons(const fs::path& icons_dir) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(icons_dir, ec))) return;
  // The icons are written into a folder of their own and it is renamed into place whole, so a
  // start that dies half-way leaves no icons folder that looks complete (it is written again).
  const fs::path staging = fs::path(icons_dir).concat(".partial");
  fs::remove_all(staging, ec);
  fs::create_directories(staging, ec);
  if (ec) throw IconError(fmt::format("Failed to create {}: {}", staging.string(), ec.message()));
  std::vector<platform::NewFile> files;
  for (const BuiltinIconFile& icon : builtin_icon_files()) {
    files.push_back({staging / icon.name,
                     {reinterpret_cast<const char*>(icon.bytes.data()), icon.bytes.size()}});
  }
  try {
    platform::write_new_files(files);
    platform::rename_no_replace(staging, icons_dir);
  } catch (const Error& e) {
    fs::remove_all(staging, ec);
    throw IconError(e.what());
  }
}

std::vector<Image> list_installation_icons(const fs::path& icons_dir) {
  std::vector<Image> icons;
  std::error_code ec;
  if (!fs::exists(icons_dir, ec)) return icons;
  fs::directory_iterator it(icons_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!is_picture(it->path().filename())) continue;
    icons.push_back({util::text::utf8_lossy(it->path().native()), ImageKind::kFile});
  }
  if (ec) throw IconError(fmt::format("Failed to read {}: {}", icons_dir.string(), ec.message()));
  return icons;
}

void add_installation_icon(const fs::path& icons_dir, const std::string& source) {
  const fs::path target = icons_dir / icon_name(source, "source path has no file name");
  std::error_code ec;
  fs::create_directories(icons_dir, ec);
  if (ec) throw IconError(fmt::format("Failed to create {}: {}", icons_dir.string(), ec.message()));
  if (fs::equivalent(source, target, ec)) return;
  write_icon(target, read_whole(source));
}

void delete_installation_icon(const fs::path& icons_dir, const std::string& path) {
  const fs::path target = icons_dir / icon_name(path, "path has no file name");
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) return;
  fs::remove(target, ec);
  if (ec) throw IconError(fmt::format("Failed to delete {}: {}", target.string(), ec.message()));
}

}  // namespace fernwick::installations::registry
