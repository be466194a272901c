#include "game/java/runtime_plan.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include "util/file/path_inside.h"

namespace fernwick::game::java {

namespace {

/// As many links as the kernel follows in one lookup before it gives up.
constexpr int kMaxLinksFollowed = 40;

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

/// The components of a "/"-separated text, without empty and "." ones (".." is kept).
std::vector<std::string> components(std::string_view text) {
  std::vector<std::string> parts;
  for (const auto& part : std::filesystem::path(text)) {
    const std::string name = part.string();
    if (!name.empty() && name != "." && name != "/") parts.push_back(name);
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += '/';
    text += part;
  }
  return text;
}

/// The plan's links by their path as the file system will see it. Two links that land on the
/// same path leave it unknown which one wins, so that path leads nowhere safe.
using LinkTable = std::map<std::string, std::optional<std::string>>;

LinkTable link_table(const std::vector<RuntimeLink>& links) {
  LinkTable table;
  for (const auto& link : links) {
    auto [at, added] = table.emplace(joined(components(link.path)), link.target);
    if (!added) at->second.reset();
  }
  return table;
}

/// Whether following `link` through every link of the finished runtime ends below the root.
/// A target read as text can stay below the root while a link on its way (made before or after
/// it) leads elsewhere, so each link met on the way is followed as the file system would.
bool resolves_inside(const LinkTable& table, const RuntimeLink& link) {
  if (link.target.starts_with('/')) return false;
  std::vector<std::string> at = components(link.path);
  if (!at.empty()) at.pop_back();
  const auto target = components(link.target);
  std::deque<std::string> pending(target.begin(), target.end());
  int followed = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == "..") {
      if (at.empty()) return false;
      at.pop_back();
      continue;
    }
    at.push_back(std::move(part));
    const auto found = table.find(joined(at));
    if (found == table.end()) continue;
    if (!found->second || found->second->starts_with('/') || ++followed > kMaxLinksFollowed)
      return false;
    at.pop_back();
    const auto next = components(*found->second);
    pending.insert(pending.begin(), next.begin(), next.end());
  }
  return true;
}

/// Whether a folder on the way to `path` (or `path` itself, when `self` is set) is a link.
bool under_a_link(const LinkTable& table, std::string_view path, bool self) {
  auto parts = components(path);
  if (!self && !parts.empty()) parts.pop_back();
  while (!parts.empty()) {
    if (table.contains(joined(parts))) return true;
    parts.pop_back();
  }
  return false;
}

/// Refuses what would reach through a link once all are made: an entry below a link (it would
/// be written wherever the link leads), and a link whose final target leaves the root.
void refuse_links_leading_out(RuntimePlan& plan) {
  const LinkTable table = link_table(plan.links);
  const auto refuse_if = [&](auto& entries, auto path_of, auto refused) {
    std::erase_if(entries, [&](const auto& entry) {
      if (!refused(entry)) return false;
      plan.refused.push_back(path_of(entry));
      return true;
    });
  };
  const auto path_of = [](const auto& entry) { return entry.path; };
  refuse_if(plan.directories, std::identity{},
            [&](const std::string& path) { return under_a_link(table, path, true); });
  refuse_if(plan.files, path_of,
            [&](const RuntimeFile& file) { return under_a_link(table, file.path, true); });
  refuse_if(plan.links, path_of, [&](const RuntimeLink& link) {
    return !table.at(joined(components(link.path))) || under_a_link(table, link.path, false) ||
           !resolves_inside(table, link);
  });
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
  refuse_links_leading_out(plan);
  const auto by_path = [](const auto& a, const auto& b) { return a.path < b.path; };
  std::ranges::sort(plan.directories);
  std::ranges::sort(plan.files, by_path);
  std::ranges::sort(plan.links, by_path);
  std::ranges::sort(plan.refused);
  return plan;
}

}  // namespace fernwick::game::java
