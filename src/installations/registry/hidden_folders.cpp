#include "installations/registry/hidden_folders.h"

#include <array>
#include <random>
#include <string>

#include <fmt/format.h>

namespace fernwick::installations::registry {
namespace {

constexpr std::array<std::string_view, 2> kPrefixes{".copy-", ".removing-"};

// Drawn once a process: every hidden folder this run makes carries it after the prefix, so the
// removal of leftovers at start passes over them however the two happen to overlap.
const std::string& run_mark() {
  static const std::string mark = [] {
    std::random_device random;
    return fmt::format("{:08x}{:08x}", random(), random());
  }();
  return mark;
}

std::string fresh_name(std::string_view prefix) {
  std::random_device random;
  return fmt::format("{}{}-{:08x}{:08x}", prefix, run_mark(), random(), random());
}

}  // namespace

std::filesystem::path new_copy_folder(const std::filesystem::path& folder) {
  return folder / fresh_name(kPrefixes[0]);
}

std::filesystem::path new_removal_folder(const std::filesystem::path& game_dir) {
  return game_dir.parent_path() / fresh_name(kPrefixes[1]);
}

bool left_by_another_run(std::string_view name) {
  for (const std::string_view prefix : kPrefixes) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    return !(rest.starts_with(run_mark()) && rest.substr(run_mark().size()).starts_with('-'));
  }
  return false;
}

}  // namespace fernwick::installations::registry
