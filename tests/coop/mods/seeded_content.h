#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"

namespace fernwick::coop::seeded {

/// One file of a content folder as another launcher or an older version left it: the file,
/// and when `source` is set, its record in the folder's cache.
struct SeededFile {
  std::string file_name;
  std::string source;
  std::string project_id;
  std::string version_id;
  std::string name;
};

/// Writes the files into `folder` and their records into the cache file `cache_name` there,
/// written by hand as the cache's JSON.
inline void seed_content(const std::filesystem::path& folder, const std::string& cache_name,
                         const std::vector<SeededFile>& files) {
  nlohmann::json cache = nlohmann::json::object();
  for (const auto& file : files) {
    fernwick::test::write_file(folder / file.file_name, "content of " + file.file_name);
    if (file.source.empty()) continue;
    cache[file.file_name] = {{"name", file.name},
                             {"version", "1.0"},
                             {"filesize", 0},
                             {"modified_at", 0},
                             {"source", file.source},
                             {"project_id", file.project_id},
                             {"version_id", file.version_id}};
  }
  fernwick::test::write_file(folder / cache_name, cache.dump());
}

}  // namespace fernwick::coop::seeded
