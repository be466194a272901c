#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "store/content_stores.h"
#include "store/file_facts.h"
#include "support/files.h"

namespace fernwick::store::testing {

/// A data directory with its stores and two game directories on the same file system.
struct StoreWorld {
  test::TempFolder base{"fernwick-store"};
  std::filesystem::path data = base / "data";
  std::filesystem::path game_a = base / "instances" / "a";
  std::filesystem::path game_b = base / "instances" / "b";
  ContentStores stores{data};

  StoreWorld() {
    stores.set_game_dirs_source([this] {
      return std::optional<std::vector<std::filesystem::path>>{{game_a, game_b}};
    });
  }
};

/// Every file below `folder` by relative path with the SHA-1 of its content.
inline std::map<std::string, std::string> tree_hashes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> hashes;
  if (!std::filesystem::exists(folder)) return hashes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    hashes[entry.path().lexically_relative(folder).generic_string()] =
        sha1_of_file(entry.path()).value_or("?");
  }
  return hashes;
}

/// Moves the file's modification time `age` into the past.
inline void age_file(const std::filesystem::path& path, std::chrono::seconds age) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

}  // namespace fernwick::store::testing
