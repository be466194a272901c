#include "game/java/runtime_files.h"

#include <algorithm>
#include <system_error>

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

/// Whether `path`, with every link on the way followed, is `root` or lies below it. A target
/// that stays below the root as text can still climb out of another link of the runtime.
bool resolves_inside(const fs::path& root, const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  const auto [left, right] = std::ranges::mismatch(root, resolved);
  return left == root.end();
}

}  // namespace

std::expected<void, std::string> create_runtime_directories(const fs::path& root,
                                                            const RuntimePlan& plan) {
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return failure("create", root, error);
  for (const auto& directory : plan.directories) {
    const auto path = root / directory;
    fs::create_directories(path, error);
    if (error) return failure("create", path, error);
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
    fs::permissions(path, kExecute, fs::perm_options::add, error);
    if (error) return failure("make executable", path, error);
  }
  const fs::path real_root = fs::weakly_canonical(root, error);
  if (error) return failure("resolve", root, error);
  for (const auto& link : plan.links) {
    const auto path = root / link.path;
    if (!resolves_inside(real_root, path.parent_path()) ||
        !resolves_inside(real_root, path.parent_path() / link.target)) {
      return std::unexpected(fmt::format("Failed to link {}: it leaves the runtime", path.string()));
    }
    fs::create_directories(path.parent_path(), error);
    if (error) return failure("create", path.parent_path(), error);
    const auto status = fs::symlink_status(path, error);
    if (fs::is_symlink(status) && fs::read_symlink(path, error) == link.target) continue;
    if (fs::is_directory(status)) {
      return failure("link", path, std::make_error_code(std::errc::is_a_directory));
    }
    fs::remove(path, error);
    fs::create_symlink(link.target, path, error);
    if (error) return failure("link", path, error);
  }
  return {};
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
