#include "game/java/runtime_files.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "game/java/runtime_layout.h"
#include "platform/atomic_file.h"

namespace fernwick::game::java {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> failure(std::string_view step, const fs::path& path,
                                     const std::error_code& error) {
  return std::unexpected(fmt::format("Failed to {} {}: {}", step, path.string(), error.message()));
}

/// Whether `path`, with every link on the way followed, is `root` or lies below it.
bool resolves_inside(const fs::path& root, const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  const auto [left, right] = std::ranges::mismatch(root, resolved);
  return left == root.end();
}

/// Removes every symbolic link below `root`. Links are made last, once every file is in place;
/// one left by an earlier run that stopped half-way could lead a folder or a file of this run
/// anywhere, so none is there while files are written.
std::expected<void, std::string> remove_links_below(const fs::path& root) {
  std::error_code error;
  std::vector<fs::path> links;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_symlink(error)) links.push_back(it->path());
  }
  if (error) return failure("read", root, error);
  for (const auto& link : links) {
    fs::remove(link, error);
    if (error) return failure("remove", link, error);
  }
  return {};
}

/// Makes one link; an existing link or file at its path is replaced, a directory is a failure.
std::expected<void, std::string> make_link(const fs::path& root, const RuntimeLink& link) {
  std::error_code error;
  const auto path = root / link.path;
  fs::create_directories(path.parent_path(), error);
  if (error) return failure("create", path.parent_path(), error);
  const auto status = fs::symlink_status(path, error);
  if (fs::is_symlink(status) && fs::read_symlink(path, error) == link.target) return {};
  if (fs::is_directory(status)) {
    return failure("link", path, std::make_error_code(std::errc::is_a_directory));
  }
  fs::remove(path, error);
  fs::create_symlink(link.target, path, error);
  if (error) return failure("link", path, error);
  return {};
}

/// Removes the plan's links again (after a failure: no half-made set of links stays).
void remove_links(const fs::path& root, const RuntimePlan& plan) {
  std::error_code ignored;
  for (const auto& link : plan.links) {
    const auto path = root / link.path;
    if (fs::is_symlink(fs::symlink_status(path, ignored))) fs::remove(path, ignored);
  }
}

/// Follows every link of the finished runtime: each must end below the root, however the
/// others changed where it leads. Otherwise all of them are taken away again.
std::expected<void, std::string> check_links_stay_inside(const fs::path& root,
                                                         const RuntimePlan& plan) {
  std::error_code error;
  const fs::path real_root = fs::weakly_canonical(root, error);
  if (error) return failure("resolve", root, error);
  for (const auto& link : plan.links) {
    const auto path = root / link.path;
    if (!resolves_inside(real_root, path.parent_path()) || !resolves_inside(real_root, path)) {
      remove_links(root, plan);
      return std::unexpected(
          fmt::format("Failed to link {}: it leaves the runtime", path.string()));
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> create_runtime_directories(const fs::path& root,
                                                            const RuntimePlan& plan) {
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return failure("create", root, error);
  if (auto removed = remove_links_below(root); !removed) return removed;
  const auto create = [&](const fs::path& path) -> std::expected<void, std::string> {
    fs::create_directories(path, error);
    if (error) return failure("create", path, error);
    return {};
  };
  for (const auto& directory : plan.directories) {
    if (auto made = create(root / directory); !made) return made;
  }
  for (const auto& file : plan.files) {
    if (auto made = create((root / file.path).parent_path()); !made) return made;
  }
  return {};
}

std::expected<void, std::string> finish_runtime_files(const fs::path& root,
                                                      const RuntimePlan& plan) {
  std::error_code error;
  constexpr auto kExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  for (const auto& file : plan.files) {
    if (!file.executable) continue;
    const auto path = root / file.path;
    // The mode of whatever a link leads to is not the runtime's to change.
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
      return std::unexpected(
          fmt::format("Failed to make executable {}: it is not a plain file", path.string()));
    }
    fs::permissions(path, kExecute, fs::perm_options::add, error);
    if (error) return failure("make executable", path, error);
  }
  for (const auto& link : plan.links) {
    if (auto made = make_link(root, link); !made) {
      remove_links(root, plan);
      return made;
    }
  }
  return check_links_stay_inside(root, plan);
}

fs::path runtime_marker_path(const fs::path& game_dir, std::string_view component) {
  return runtime_folder(game_dir, component) / ".installed";
}

bool runtime_installed(const fs::path& game_dir, std::string_view component) {
  std::error_code error;
  return fs::is_regular_file(runtime_marker_path(game_dir, component), error);
}

std::expected<void, std::string> write_runtime_marker(const fs::path& game_dir,
                                                      std::string_view component,
                                                      std::string_view manifest_sha1) {
  const auto path = runtime_marker_path(game_dir, component);
  try {
    platform::atomic_write_file(path, std::string(manifest_sha1) + "\n");
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  return {};
}

}  // namespace fernwick::game::java
