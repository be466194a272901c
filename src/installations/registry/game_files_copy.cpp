#include "installations/registry/game_files_copy.h"

#include <algorithm>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_error.h"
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

// A real folder, never a link to one.
bool is_plain_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// Whether the folder has entries: false for no folder, an error for one that cannot be listed.
std::expected<bool, std::error_code> dir_has_entries(const fs::path& path) {
  if (!is_plain_folder(path)) return false;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return std::unexpected(ec);
  return it != fs::directory_iterator();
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
                                  std::string_view folder, const GameFilesCopy& how) {
  std::uint32_t failed = 0;
  std::vector<fs::path> pending{fs::path()};
  while (!pending.empty()) {
    const fs::path relative = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(source / relative, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path entry = relative / it->path().filename();
      std::error_code entry_ec;
      const fs::file_status status = it->symlink_status(entry_ec);
      if (entry_ec) continue;
      if (fs::is_directory(status)) {
        pending.push_back(entry);
        continue;
      }
      if (fs::is_symlink(status) && fs::is_directory(it->status(entry_ec))) continue;
      const fs::path destination = target / entry;
      try {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.') || !how.place_content) {
          fs::create_directories(destination.parent_path());
          copy_replacing(it->path(), destination);
        } else {
          how.place_content(it->path(), destination, folder);
        }
      } catch (const std::exception& e) {
        logger().warn("Failed to copy {} during import: {}", entry.string(), e.what());
        failed = add(failed, 1);
      }
    }
  }
  return failed;
}

// The tree below `source` into `target`, keeping files already there; the first failure ends it.
void copy_tree_keeping(const fs::path& source, const fs::path& target) {
  std::vector<fs::path> folders;
  std::vector<fs::path> files;
  std::vector<fs::path> pending{fs::path()};
  while (!pending.empty()) {
    const fs::path relative = std::move(pending.back());
    pending.pop_back();
    for (fs::directory_iterator it(source / relative), end; it != end; ++it) {
      const fs::path entry = relative / it->path().filename();
      const fs::file_status status = it->symlink_status();
      if (fs::is_directory(status)) {
        folders.push_back(entry);
        pending.push_back(entry);
      } else if (!fs::is_symlink(status) || !fs::is_directory(it->status())) {
        files.push_back(entry);
      }
    }
  }
  for (const fs::path& folder : folders) fs::create_directories(target / folder);
  for (const fs::path& file : files) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target / file, ec))) continue;
    fs::copy_file(source / file, target / file, fs::copy_options::skip_existing);
  }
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
  std::uint32_t failed = 0;
  // Whether a source folder has anything to bring; one that cannot be read counts as failed.
  const auto has_content = [&failed](const fs::path& folder) {
    const auto has_entries = dir_has_entries(folder);
    if (has_entries) return *has_entries;
    logger().warn("Failed to read {} during import: {}", folder.string(),
                  has_entries.error().message());
    failed = add(failed, 1);
    return false;
  };
  for (const std::string_view folder : {"mods", "resourcepacks", "shaderpacks"}) {
    if (!has_content(source / folder)) continue;
    if (how.move_files && try_rename(source / folder, target / folder)) {
      if (how.content_moved) how.content_moved(target / folder);
      continue;
    }
    failed = add(failed, copy_content_folder(source / folder, target / folder, folder, how));
  }
  for (const std::string_view folder : {"saves", "config"}) {
    if (how.skip_saves && folder == "saves") continue;
    if (!has_content(source / folder)) continue;
    if (how.move_files && try_rename(source / folder, target / folder)) continue;
    std::error_code ec;
    fs::create_directories(target / folder, ec);
    if (ec) {
      logger().warn("Failed to create {} during import: {}", (target / folder).string(),
                    ec.message());
    }
    try {
      copy_tree_keeping(source / folder, target / folder);
    } catch (const std::exception& e) {
      logger().warn("Failed to copy {} during import: {}", folder, e.what());
      failed = add(failed, 1);
    }
  }
  for (const std::string_view file :
       {"servers.dat", "options.txt", "optionsshaders.txt", "optionsof.txt"}) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(source / file, ec))) continue;
    if (how.move_files && try_rename(source / file, target / file)) continue;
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
