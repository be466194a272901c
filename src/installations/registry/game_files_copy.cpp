#include "installations/registry/game_files_copy.h"

#include <algorithm>
#include <deque>
#include <expected>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
#include "installations/registry/link_bounds.h"
#include "platform/atomic_file.h"

namespace fernwick::installations::registry {
namespace fs = std::filesystem;
namespace {

spdlog::logger& logger() { return log::logger("installation::import::common"); }

constexpr std::uint32_t kMaxCount = UINT32_MAX;

std::uint32_t add(std::uint32_t count, std::uint64_t more) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count + more, kMaxCount));
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(path, ec);
  return ec ? fs::absolute(path).lexically_normal() : out;
}

// Whether the folder has entries: false for no folder, an error for one that cannot be listed.
// A link to a folder counts as the folder: links are judged before.
std::expected<bool, std::error_code> dir_has_entries(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_directory(fs::status(path, ec))) return false;
  fs::directory_iterator it(path, ec);
  if (ec) return std::unexpected(ec);
  return it != fs::directory_iterator();
}

// Which symbolic links the copy follows.
class LinkRule {
 public:
  enum class Verdict { Take, Pass, Refuse };

  LinkRule(const GameFilesCopy& how, const fs::path& target)
      : target_(resolved(target)), bounds_(how.links_within) {}

  // Take: copy what is there (a plain entry, or a link to follow); Pass: leave it out silently;
  // Refuse: leave it out, logged and counted (`shown` names it in the warning).
  Verdict judge(const fs::path& path, fs::file_status status, const fs::path& shown) const {
    if (!fs::is_symlink(status)) return Verdict::Take;
    std::error_code ec;
    if (bounds_.empty()) {
      return fs::is_directory(fs::status(path, ec)) ? Verdict::Pass : Verdict::Take;
    }
    std::string why;
    if (const fs::path real = fs::canonical(path, ec); !ec && is_within(real, target_)) {
      why = "it leads into the installation being made";
    } else if (const auto leads_to = bounds_.leads_to(path)) {
      // A link to a folder it lies in is a loop: what it leads to is copied anyway.
      const fs::path beside = fs::canonical(path.parent_path(), ec);
      return !ec && is_within(beside, *leads_to) ? Verdict::Pass : Verdict::Take;
    } else {
      why = leads_to.error();
    }
    logger().warn("Not following the link {} during import: {}", shown.string(), why);
    return Verdict::Refuse;
  }

 private:
  fs::path target_;
  LinkBounds bounds_;
};

// The folders a walk has entered, by where they really are: a link back to one of them (a loop)
// is not entered again.
class Visited {
 public:
  bool first_time(const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    return seen_.insert(ec ? folder : real).second;
  }

 private:
  std::set<fs::path> seen_;
};

// What a copy brings of the tree below one source folder, by relative path.
struct TreeEntries {
  std::vector<fs::path> folders;  // parents before what lies in them
  std::vector<fs::path> files;
  std::uint32_t refused = 0;  // links not followed
};

// Walks the tree below `source` as the copy of `folder` brings it, each folder once. Links to
// folders are followed only once every folder reached by its own name is known, so a folder
// reached by its own name and through a link is brought under its own name, whatever order the
// folders list their entries in. `strict`: a folder that cannot be listed throws; otherwise it
// is passed over.
TreeEntries walk_tree(const fs::path& source, std::string_view folder, const LinkRule& links,
                      bool strict) {
  TreeEntries found;
  Visited visited;
  visited.first_time(source);
  std::vector<fs::path> pending{fs::path()};
  std::deque<fs::path> links_to_folders;
  const auto enter = [&](const fs::path& entry) {
    if (!visited.first_time(source / entry)) return;
    found.folders.push_back(entry);
    pending.push_back(entry);
  };
  while (!pending.empty() || !links_to_folders.empty()) {
    if (pending.empty()) {
      enter(links_to_folders.front());
      links_to_folders.pop_front();
      continue;
    }
    const fs::path relative = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(source / relative, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path entry = relative / it->path().filename();
      std::error_code entry_ec;
      const fs::file_status status = it->symlink_status(entry_ec);
      if (entry_ec) continue;
      const auto verdict = links.judge(it->path(), status, fs::path(folder) / entry);
      if (verdict == LinkRule::Verdict::Pass) continue;
      if (verdict == LinkRule::Verdict::Refuse) {
        found.refused = add(found.refused, 1);
        continue;
      }
      if (!fs::is_directory(it->status(entry_ec))) {
        found.files.push_back(entry);
      } else if (fs::is_symlink(status)) {
        links_to_folders.push_back(entry);
      } else {
        enter(entry);
      }
    }
    if (ec && strict) throw fs::filesystem_error("cannot list", source / relative, ec);
  }
  return found;
}

bool try_rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

// A plain copy that takes the destination's place only once it is whole.
void copy_replacing(const fs::path& from, const fs::path& to) {
  const fs::path temporary = platform::temporary_path_beside(to);
  std::error_code ec;
  fs::copy_file(from, temporary, ec);
  if (!ec) fs::rename(temporary, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::system_error(ec);
  }
}

// One content folder, file by file; answers its failures.
std::uint32_t copy_content_folder(const fs::path& source, const fs::path& target,
                                  std::string_view folder, const GameFilesCopy& how,
                                  const LinkRule& links) {
  const TreeEntries found = walk_tree(source, folder, links, false);
  std::uint32_t failed = found.refused;
  for (const fs::path& entry : found.files) {
    const fs::path destination = target / entry;
    try {
      const std::string name = entry.filename().string();
      if (name.starts_with('.') || !how.place_content) {
        fs::create_directories(destination.parent_path());
        copy_replacing(source / entry, destination);
      } else {
        how.place_content(source / entry, destination, folder);
      }
    } catch (const std::exception& e) {
      logger().warn("Failed to copy {} during import: {}", entry.string(), e.what());
      failed = add(failed, 1);
    }
  }
  return failed;
}

// The tree below `source` into `target`, keeping files already there; the first failure ends it.
// Answers the links it did not follow.
std::uint32_t copy_tree_keeping(const fs::path& source, const fs::path& target,
                                std::string_view folder, const LinkRule& links) {
  const TreeEntries found = walk_tree(source, folder, links, true);
  for (const fs::path& made : found.folders) fs::create_directories(target / made);
  for (const fs::path& file : found.files) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target / file, ec))) continue;
    fs::copy_file(source / file, target / file, fs::copy_options::skip_existing);
  }
  return found.refused;
}

}  // namespace

std::uint32_t copy_game_files(const fs::path& source, const fs::path& target,
                              const GameFilesCopy& how) {
  const fs::path from = resolved(source);
  const fs::path to = resolved(target);
  if (is_within(from, to) || is_within(to, from)) {
    throw InstallationError(
        fmt::format("Source and destination overlap: {} <-> {}", source.string(), target.string()));
  }
  const LinkRule links(how, target);
  std::uint32_t failed = 0;
  // Whether a source folder or file is there to bring: a link it may not follow counts as
  // failed, one that cannot be read too. `linked`: it is a link, never to be moved.
  bool linked = false;
  const auto is_there = [&](std::string_view name) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source / name, ec);
    linked = fs::is_symlink(status);
    if (!fs::exists(status) && !linked) return false;
    const auto verdict = links.judge(source / name, status, fs::path(name));
    if (verdict == LinkRule::Verdict::Refuse) failed = add(failed, 1);
    return verdict == LinkRule::Verdict::Take;
  };
  const auto has_content = [&](std::string_view name) {
    if (!is_there(name)) return false;
    const auto has_entries = dir_has_entries(source / name);
    if (has_entries) return *has_entries;
    logger().warn("Failed to read {} during import: {}", (source / name).string(),
                  has_entries.error().message());
    failed = add(failed, 1);
    return false;
  };
  for (const std::string_view folder : {"mods", "resourcepacks", "shaderpacks"}) {
    if (!has_content(folder)) continue;
    if (how.move_files && !linked && try_rename(source / folder, target / folder)) {
      if (how.content_moved) how.content_moved(target / folder);
      continue;
    }
    failed = add(failed, copy_content_folder(source / folder, target / folder, folder, how, links));
  }
  for (const std::string_view folder : {"saves", "config"}) {
    if (how.skip_saves && folder == "saves") continue;
    if (!has_content(folder)) continue;
    if (how.move_files && !linked && try_rename(source / folder, target / folder)) continue;
    std::error_code ec;
    fs::create_directories(target / folder, ec);
    if (ec) {
      logger().warn("Failed to create {} during import: {}", (target / folder).string(),
                    ec.message());
    }
    try {
      failed = add(failed, copy_tree_keeping(source / folder, target / folder, folder, links));
    } catch (const std::exception& e) {
      logger().warn("Failed to copy {} during import: {}", folder, e.what());
      failed = add(failed, 1);
    }
  }
  for (const std::string_view file :
       {"servers.dat", "options.txt", "optionsshaders.txt", "optionsof.txt"}) {
    if (!is_there(file)) continue;
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(source / file, ec))) continue;
    if (how.move_files && !linked && try_rename(source / file, target / file)) continue;
    try {
      copy_replacing(source / file, target / file);
    } catch (const std::exception& e) {
      logger().warn("Failed to copy {} during import: {}", file, e.what());
      failed = add(failed, 1);
    }
  }
  return failed;
}

std::uint32_t copy_game_files(const fs::path& source, const fs::path& target, bool skip_saves) {
  return copy_game_files(source, target, GameFilesCopy{.skip_saves = skip_saves});
}

}  // namespace fernwick::installations::registry
