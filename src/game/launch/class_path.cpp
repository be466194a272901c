#include "game/launch/class_path.h"

#include <algorithm>
#include <set>

#include "core/log.h"
#include "game/launch/command_line.h"

namespace fernwick::game::launch {
namespace {

std::vector<std::string_view> split_at_colons(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = name.find(':', start);
    parts.push_back(name.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool has_digit(std::string_view text) {
  for (const char c : text) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

/// Whether a library named for one machine architecture belongs on this one.
bool fits_machine(std::string_view name, std::string_view arch) {
  if (name.find("arm64") != std::string_view::npos) return arch == "aarch64";
  if (name.find("x86_64") != std::string_view::npos || name.find("x64") != std::string_view::npos) {
    return arch == "x86_64";
  }
  if (name.find("x86") != std::string_view::npos) return arch == "x86";
  return true;
}

/// The part of an http(s) address after the host's first "/", empty when there is none.
std::string_view url_remainder(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (!url.starts_with(scheme)) continue;
    const auto rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    return slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  return {};
}

std::string library_file(const ClassPathLibrary& library,
                         const std::vector<std::string_view>& parts,
                         std::string_view library_directory) {
  std::string base(library_directory);
  base += '/';
  if (library.artifact_path && !library.artifact_path->empty()) {
    std::string path = *library.artifact_path;
    std::ranges::replace(path, '\\', '/');
    return base + path;
  }
  if (library.artifact_url) {
    if (const auto rest = url_remainder(*library.artifact_url); !rest.empty()) {
      std::string path(rest);
      std::ranges::replace(path, '\\', '/');
      return base + path;
    }
  }
  std::string group(parts[0]);
  std::ranges::replace(group, '.', '/');
  return base + group + "/" + std::string(parts[1]) + "/" + std::string(parts[2]) + "/" +
         std::string(parts[1]) + "-" + std::string(parts[2]) + ".jar";
}

}  // namespace

std::string library_key(std::string_view name) {
  auto parts = split_at_colons(name);
  if (has_digit(parts.back())) {
    parts.pop_back();
  } else if (parts.size() >= 2 &&
             (has_digit(parts[parts.size() - 2]) || parts[parts.size() - 2].empty())) {
    parts.erase(parts.end() - 2);
  }
  std::string key;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += ':';
    key += parts[i];
  }
  return key;
}

std::string build_class_path(const std::vector<ClassPathLibrary>& libraries,
                             std::string_view library_directory,
                             const std::optional<std::string>& client_jar,
                             std::string_view main_class, std::string_view machine_architecture) {
  std::vector<std::string> entries;
  std::set<std::string, std::less<>> seen;
  for (auto it = libraries.rbegin(); it != libraries.rend(); ++it) {
    if (!it->rules_allow || !fits_machine(it->name, machine_architecture)) continue;
    if (!seen.insert(library_key(it->name)).second) continue;
    const auto parts = split_at_colons(it->name);
    if (parts.size() < 3) {
      log::logger("game::bootstrap::builder")
          .warn("Skipping classpath library with malformed name: {}", it->name);
      continue;
    }
    entries.push_back(library_file(*it, parts, library_directory));
  }
  if (client_jar && main_class != "cpw.mods.bootstraplauncher.Bootstrap") {
    entries.push_back(*client_jar);
  }
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += kClassPathSeparator;
    text += entries[i];
  }
  return text;
}

}  // namespace fernwick::game::launch
