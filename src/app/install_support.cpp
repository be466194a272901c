#include "app/install_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fernwick::app {
namespace {

// Mount points in mountinfo escape space, tab, newline and backslash as octal "\ooo".
std::string unescape_octal(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::string_view("0123").find(text[i + 1]) != std::string_view::npos) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                               (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_under(std::string_view path, std::string_view mount_point) {
  if (mount_point == "/") return path.starts_with('/');
  return path.starts_with(mount_point) &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

bool has_option(std::string_view options, std::string_view option) {
  std::istringstream list{std::string(options)};
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

// Whether the mount that holds `path` (the longest matching mount point) is read-only.
bool on_read_only_mount(std::string_view path, std::string_view mountinfo) {
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  size_t best_length = 0;
  bool read_only = false;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts{std::istream_iterator<std::string>(fields), {}};
    if (parts.size() < 6) continue;
    const std::string mount_point = unescape_octal(parts[4]);
    if (!is_under(path, mount_point) || mount_point.size() < best_length) continue;
    best_length = mount_point.size();
    read_only = has_option(parts[5], "ro");
  }
  return read_only;
}

}  // namespace

std::string_view install_support_text(InstallSupport support) {
  switch (support) {
    case InstallSupport::kSupported: return "supported";
    case InstallSupport::kNotAnAppImage: return "notAnAppImage";
    case InstallSupport::kReadOnlyMount: return "readOnlyMount";
  }
  return "supported";
}

InstallSupport install_support_for(std::optional<std::string_view> appimage,
                                   std::string_view mountinfo) {
  if (!appimage || appimage->empty()) return InstallSupport::kNotAnAppImage;
  if (on_read_only_mount(*appimage, mountinfo)) return InstallSupport::kReadOnlyMount;
  return InstallSupport::kSupported;
}

InstallSupport updater_install_support_status() {
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage == nullptr) return InstallSupport::kNotAnAppImage;
  std::ifstream file("/proc/self/mountinfo");
  const std::string mountinfo{std::istreambuf_iterator<char>(file), {}};
  return install_support_for(std::string_view(appimage), mountinfo);
}

}  // namespace fernwick::app
