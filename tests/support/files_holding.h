#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace fernwick::test {

/// Every file under `root` whose bytes contain one of the `secrets`, as "path: secret".
inline std::vector<std::string> files_holding(const std::filesystem::path& root,
                                              const std::vector<std::string>& secrets) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = read_file(entry.path());
    for (const std::string& secret : secrets) {
      if (bytes.find(secret) != std::string::npos)
        found.push_back(entry.path().string() + ": " + secret);
    }
  }
  return found;
}

}  // namespace fernwick::test
