#include "game/java/runtime_plan.h"

#include <algorithm>
#include <filesystem>

#include "util/file/path_inside.h"

namespace fernwick::game::java {

namespace {

/// Follows the components of `path` from the root; false as soon as ".." would climb above it.
bool stays_below_root(const std::filesystem::path& path) {
  int depth = 0;
  for (const auto& part : path) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return true;
}

}  // namespace

bool is_contained_link(std::string_view link_path, std::string_view target) {
  if (!util::file::stays_inside(link_path) || target.empty() || target.front() == '/') return false;
  return stays_below_root(std::filesystem::path(link_path).parent_path() / target);
}

RuntimePlan plan_runtime(const JavaRuntimeManifest& manifest) {
  RuntimePlan plan;
  for (const auto& [path, entry] : manifest.files) {
    if (!util::file::stays_inside(path)) {
      plan.refused.push_back(path);
    } else if (entry.type == "directory") {
      plan.directories.push_back(path);
    } else if (entry.type == "file" && entry.downloads) {
      plan.files.push_back(
          {path, entry.downloads->raw, entry.downloads->lzma, entry.executable.value_or(false)});
    } else if (entry.type == "link" && entry.target && is_contained_link(path, *entry.target)) {
      plan.links.push_back({path, *entry.target});
    } else {
      plan.refused.push_back(path);
    }
  }
  const auto by_path = [](const auto& a, const auto& b) { return a.path < b.path; };
  std::ranges::sort(plan.directories);
  std::ranges::sort(plan.files, by_path);
  std::ranges::sort(plan.links, by_path);
  std::ranges::sort(plan.refused);
  return plan;
}

}  // namespace fernwick::game::java
